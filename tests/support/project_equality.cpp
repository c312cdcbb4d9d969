/*
 * Walks two projects field by field in a fixed order: tempo, rate, loop, then each track, its
 * clips with their notes or audio, and its automation lanes. The walk stops at the first mismatch
 * and records its dotted path, such as "tracks[2].clips[0].notes[5].key". All the compare
 * functions share one Diff, and each loop also checks its found flag to stop early. projects_equal
 * then checks the result against the project's own equality, and plays compares against the
 * engine's snapshot of a project.
 */
#include "support/project_equality.h"

#include <sstream>
#include <string>

#include "engine/transport.h"

namespace quivertane::test {
namespace {

// Collects the path of the first field that differs.
struct Diff {
  std::ostringstream where;
  bool found = false;

  template <class T>
  void field(const std::string& path, const T& x, const T& y) {
    // Only the first difference's path is kept. Later calls change nothing, though their callers
    // still build the path strings.
    if (found || x == y) return;
    found = true;
    where << path;
  }
};

void compare_clip(Diff& d, const std::string& at, const Clip& x, const Clip& y) {
  d.field(at + ".name", x.name, y.name);
  d.field(at + ".start", x.start, y.start);
  d.field(at + ".length", x.length, y.length);
  // The kinds are compared first, so std::get below only runs when both clips hold the same
  // alternative.
  d.field(at + ".kind", x.content.index(), y.content.index());
  if (d.found) return;
  if (x.is_audio()) {
    d.field(at + ".audio", std::get<AudioContent>(x.content), std::get<AudioContent>(y.content));
    return;
  }
  const auto& xn = *x.notes();
  const auto& yn = *y.notes();
  // If the sizes differ, found is already set and the loop never runs, so yn is never indexed past
  // its end.
  d.field(at + ".notes.size", xn.size(), yn.size());
  for (size_t i = 0; i < xn.size() && !d.found; ++i) {
    const std::string n = at + ".notes[" + std::to_string(i) + "]";
    d.field(n + ".start", xn[i].start, yn[i].start);
    d.field(n + ".length", xn[i].length, yn[i].length);
    d.field(n + ".velocity", xn[i].velocity, yn[i].velocity);
    d.field(n + ".key", xn[i].key, yn[i].key);
  }
}

void compare_track(Diff& d, const std::string& at, const Track& x, const Track& y) {
  d.field(at + ".name", x.name, y.name);
  d.field(at + ".color_index", x.color_index, y.color_index);
  d.field(at + ".effect_settings", x.effect_settings, y.effect_settings);
  d.field(at + ".volume", x.volume, y.volume);
  d.field(at + ".pan", x.pan, y.pan);
  d.field(at + ".mute", x.mute, y.mute);
  d.field(at + ".solo", x.solo, y.solo);
  d.field(at + ".instrument", x.instrument, y.instrument);
  // As with notes, a size mismatch sets found and skips the loop, so y.clips is only indexed when
  // the counts match.
  d.field(at + ".clips.size", x.clips.size(), y.clips.size());
  for (size_t i = 0; i < x.clips.size() && !d.found; ++i)
    compare_clip(d, at + ".clips[" + std::to_string(i) + "]", x.clips[i], y.clips[i]);
  d.field(at + ".lanes.size", x.automation_lanes.size(), y.automation_lanes.size());
  for (size_t i = 0; i < x.automation_lanes.size() && !d.found; ++i) {
    const std::string l = at + ".lanes[" + std::to_string(i) + "]";
    d.field(l + ".name", x.automation_lanes[i].name, y.automation_lanes[i].name);
    d.field(l + ".points", x.automation_lanes[i].points, y.automation_lanes[i].points);
  }
}

}  // namespace

::testing::AssertionResult projects_equal(const Project& a, const Project& b) {
  Diff d;
  d.field("bpm", a.bpm, b.bpm);
  d.field("sample_rate", a.sample_rate, b.sample_rate);
  d.field("loop_region", a.loop_region, b.loop_region);
  d.field("tracks.size", a.tracks.size(), b.tracks.size());
  for (size_t i = 0; i < a.tracks.size() && !d.found; ++i)
    compare_track(d, "tracks[" + std::to_string(i) + "]", a.tracks[i], b.tracks[i]);
  // The field walk and the record's own equality must agree, or a field was forgotten here.
  if (!d.found && !(a == b)) return ::testing::AssertionFailure() << "projects differ in a field not walked";
  if (d.found) return ::testing::AssertionFailure() << "projects differ at " << d.where.str();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult plays(const Project& played, const Project& project) {
  // The expected side is the project as engine_snapshot turns it, so fields that snapshot drops
  // are not compared.
  return projects_equal(played, engine_snapshot(project));
}

}  // namespace quivertane::test
