#include "project_io/project_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "audio_io/regular_file.h"
#include "audio_io/wav_reader.h"
#include "audio_io/wav_writer.h"
#include "model/numeric.h"
#include "project_io/atomic_file.h"
#include "project_io/number_format.h"
#include "text/utf8.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;

fs::path folder_of(const fs::path& p) {
  fs::path parent = p.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

void append_uint(std::string& out, uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_text(std::string& out, std::string_view text) {
  for (char c : text) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

// The field kinds of a line: numbers of either width, names (cleaned) and words as they are.
struct F64 {
  double v;
};
struct F32 {
  float v;
};
struct Text {
  std::string_view v;
};
void put(std::string& out, std::string_view word) { out += word; }
void put(std::string& out, F64 x) { append_f64(out, x.v); }
void put(std::string& out, F32 x) { append_f32(out, x.v); }
void put(std::string& out, uint64_t x) { append_uint(out, x); }
void put(std::string& out, Text t) { append_text(out, t.v); }
std::string_view flag(bool b) { return b ? "1" : "0"; }

// One line: the keyword, then each field after a TAB, then LF.
template <class... Fields>
void line(std::string& out, std::string_view keyword, const Fields&... fields) {
  out += keyword;
  ((out += '\t', put(out, fields)), ...);
  out += '\n';
}

std::string_view instrument_word(InstrumentId id) {
  if (id == AUDIO_TRACK) return "audio";
  return instrument_name(id < INSTRUMENT_COUNT ? id : 0);
}

bool effects_differ_from_defaults(const EffectSettings& s) {
  const auto now = effect_param_pairs(s);
  const auto defaults = effect_param_pairs(EffectSettings{});
  for (size_t i = 0; i < now.size(); ++i)
    if (!(now[i].second == defaults[i].second)) return true;  // NaN always differs
  return false;
}

// ---- reading -------------------------------------------------------------------------

// The fields of one line, split at every TAB; only the first few are kept.
struct Fields {
  static constexpr size_t KEPT = 8;
  std::array<std::string_view, KEPT> f{};
  size_t count = 0;
  std::string_view operator[](size_t i) const { return f[i]; }
};

Fields split_fields(std::string_view line) {
  Fields out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (out.count < Fields::KEPT) out.f[out.count] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    ++out.count;
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return out;
}

// A beat from a file: NaN gives the field's default, the rest lies in 0..MAX_FILE_BEAT.
double file_beat(double x, double fallback) { return clamp_or(x, 0.0, MAX_FILE_BEAT, fallback); }

// A clip file reference must be a plain name in the project's folder: a file is outside
// input, and a path in it could make the program read any file on the machine.
// A backslash separates folders only where the system says so; elsewhere it is an ordinary
// character that a saved project's own name can bring into its clip file names.
bool is_bare_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  constexpr bool backslash_separates = fs::path::preferred_separator == '\\';
  const std::string_view refused = backslash_separates ? std::string_view("/\\\0", 3) : std::string_view("/\0", 2);
  return name.find_first_of(refused) == std::string_view::npos;
}

// The project file's text, naming the n-th audio clip's file `clip_name(n)`.
template <class ClipName>
std::string project_text(const Project& project, const ClipName& clip_name) {
  std::string out;
  size_t notes = 0;
  for (const Track& t : project.tracks)
    for (const Clip& c : t.clips)
      if (const auto* n = c.notes()) notes += n->size();
  out.reserve(256 + notes * 40);

  line(out, PROJECT_MAGIC, "1");
  line(out, "bpm", F64{project.bpm});
  if (const auto& loop = project.loop_region) line(out, "loop", F64{loop->start}, F64{loop->end}, flag(loop->enabled));
  size_t audio_clips = 0;
  for (const Track& t : project.tracks) {
    line(out, "track", instrument_word(t.instrument), t.color_index, F32{t.volume}, F32{t.pan}, flag(t.mute),
         flag(t.solo), Text{t.name});
    if (effects_differ_from_defaults(t.effect_settings))
      for (const auto& [key, value] : effect_param_pairs(t.effect_settings))
        line(out, "fx", key, F32{static_cast<float>(value)});
    for (const AutomationLane& lane : t.automation_lanes)
      for (const AutomationPoint& p : lane.points) line(out, "auto", Text{lane.name}, F64{p.beat}, F32{p.value});
    for (const Clip& c : t.clips) {
      if (const auto* notes_of = c.notes()) {
        line(out, "clip", "midi", F64{c.start}, F64{c.length}, Text{c.name});
        for (const Note& n : *notes_of) line(out, "note", F64{n.start}, F64{n.length}, uint64_t{n.key}, F32{n.velocity});
      } else {
        line(out, "clip", "audio", F64{c.start}, clip_name(audio_clips++), Text{c.name});
      }
    }
  }
  return out;
}

// A clip file's name is free, or holds something a rename can replace (not a folder).
Status replaceable(const fs::path& target) {
  struct stat st{};
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? ok_status() : Status(Error{std::strerror(errno)});
  if (S_ISDIR(st.st_mode)) return Error{std::strerror(EISDIR)};
  return ok_status();
}

// Removes this project's temporary files (".{name}.{hex}.tmp" of the project file and of its
// clip files) whose names are not in `keep`. The caller holds the folder's lock.
void remove_stale_temporaries(const fs::path& project_file, const std::set<std::string>& keep) {
  const std::string own = project_file.filename().string();
  const std::string clip_prefix = project_stem(project_file) + ".audio";
  const auto ours = [&](std::string_view target) {
    if (target == own) return true;
    if (!target.starts_with(clip_prefix) || !target.ends_with(".wav")) return false;
    const std::string_view number = target.substr(clip_prefix.size(), target.size() - clip_prefix.size() - 4);
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  quivertane::remove_stale_temporaries(folder_of(project_file), ours, keep);
}

}  // namespace

std::string clean_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_text(out, text);
  return out;
}

std::string project_stem(const fs::path& project_file) {
  if (!project_file.has_filename()) return "project";
  const std::string stem = project_file.stem().string();
  if (stem.empty()) return "project";
  return clean_field(utf8_lossy(stem));
}

std::string clip_file_name(std::string_view stem, size_t n) {
  std::string out(stem);
  out += ".audio";
  append_uint(out, n);
  out += ".wav";
  return out;
}

std::string build_project_text(const Project& project, std::string_view stem) {
  return project_text(project, [stem](size_t n) { return clip_file_name(stem, n); });
}

Status save_project_files(const Project& project, const fs::path& chosen) {
  // A link to a song saves the song: beside it, under its name, and the link stays a link.
  const auto real = file_a_link_names(chosen);
  if (!real) return Error{real.error()};
  const fs::path& path = *real;
  const fs::path folder = folder_of(path);
  const std::string stem = project_stem(path);
  const uint32_t rate = saturating_cast<uint32_t>(project.sample_rate);
  const FolderLock lock(folder, true);

  // 1. The new clip files, complete on disk under names no save refers to yet. A fixed name
  //    that cannot be replaced fails the save here, before anything on disk changes.
  std::vector<TempFile> clips;
  auto abandon = [&clips](Error e) -> Status {
    for (TempFile& t : clips) discard_temp(t);
    return e;
  };
  for (const Track& t : project.tracks) {
    for (const Clip& c : t.clips) {
      const AudioBuffer* buffer = c.audio();
      if (!buffer) continue;
      const fs::path target = folder / clip_file_name(stem, clips.size());
      if (Status s = replaceable(target); !s) return abandon(Error{s.error()});
      auto temp = create_temp_beside(target);
      if (!temp) return abandon(Error{temp.error()});
      clips.push_back(*temp);
      const std::span<const float> samples =
          *buffer ? std::span<const float>(**buffer) : std::span<const float>();
      if (Status s = write_clip_wav_fd(clips.back().fd, samples, rate); !s) return abandon(Error{s.error()});
      if (Status s = finish_temp(clips.back()); !s) return abandon(Error{s.error()});
    }
  }
  if (clips.empty()) {
    if (Status s = write_file_atomically(path, build_project_text(project, stem)); !s) return s;
    if (lock.held()) remove_stale_temporaries(path, {});
    return ok_status();
  }

  // 2. The switch, one rename: the project file now names the new clip files. A kill before
  //    it leaves the old save whole, a kill after it the new one.
  const std::string interim = project_text(project, [&clips](size_t n) { return clips[n].temp.filename().string(); });
  if (Status s = write_file_atomically(path, interim); !s) return abandon(Error{s.error()});

  // 3. The fixed names, each a second name of its new file, put in place one by one; then the
  //    project file names them. A failure here leaves the new save whole under the interim names.
  for (const TempFile& t : clips)
    if (Status s = place_second_name(t.temp, t.target); !s) return s;
  sync_folder(folder);
  if (Status s = write_file_atomically(path, build_project_text(project, stem)); !s) return s;

  // 4. Nothing refers to the interim names any more.
  for (const TempFile& t : clips) ::unlink(t.temp.c_str());
  if (lock.held()) remove_stale_temporaries(path, {});
  return ok_status();
}

namespace {

// The text's lines one by one, without their LF (and the CR before it).
struct Lines {
  std::string_view rest;
  bool next(std::string_view& line) {
    if (rest.empty()) return false;
    const size_t nl = rest.find('\n');
    line = rest.substr(0, nl);
    if (nl == std::string_view::npos) {
      rest = {};  // a last line without LF keeps a CR at its end
    } else {
      rest = rest.substr(nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return true;
  }
};

// Each kind of line read into the project or its last track; a line short of fields, or with
// a number out of reach, is passed over.
void read_bpm(const Fields& f, Project& p) {
  const auto v = f.count >= 2 ? parse_f64(f[1]) : std::nullopt;
  // The tempo field's range; NaN or no number gives the default.
  p.bpm = v ? clamp_or(*v, 40.0, 240.0, 100.0) : 100.0;
}

void read_loop(const Fields& f, Project& p) {
  if (f.count < 4) return;
  const auto start = parse_f64(f[1]);
  const auto end = parse_f64(f[2]);
  if (!start || !end || !std::isfinite(*start) || *start < 0 || !std::isfinite(*end) || !(*end > *start)) return;
  p.loop_region = LoopRegion{*start, *end, f[3] == "1"};
}

void read_track(const Fields& f, Project& p) {
  if (f.count < 8) return;
  InstrumentId instrument = 0;
  if (f[1] == "audio") {
    instrument = AUDIO_TRACK;
  } else if (auto id = instrument_by_name(f[1])) {
    instrument = *id;
  }
  Track t = new_track(std::string(f[7]), instrument, 0);
  // Colours are a table of eight: keep the index inside it.
  t.color_index = parse_u64(f[2]).value_or(0) % 8;
  t.volume = clamp_or(parse_f32(f[3]).value_or(0.8f), 0.0f, 1.25f, 0.8f);
  t.pan = clamp_or(parse_f32(f[4]).value_or(0.0f), -1.0f, 1.0f, 0.0f);
  t.mute = f[5] == "1";
  t.solo = f[6] == "1";
  p.tracks.push_back(std::move(t));
}

void read_fx(const Fields& f, Track& last) {
  if (f.count < 3) return;
  const auto v = parse_f64(f[2]);
  if (!v || !std::isfinite(*v)) return;
  set_effect_param(last.effect_settings, f[1], *v);
}

void read_auto(const Fields& f, Track& last) {
  if (f.count < 4) return;
  const auto beat = parse_f64(f[2]);
  const auto value = parse_f32(f[3]);
  if (!beat || !std::isfinite(*beat) || *beat < 0 || !value || !std::isfinite(*value)) return;
  auto lane = std::find_if(last.automation_lanes.begin(), last.automation_lanes.end(),
                           [&](const AutomationLane& l) { return l.name == f[1]; });
  if (lane == last.automation_lanes.end()) {
    last.automation_lanes.push_back(AutomationLane{std::string(f[1]), {}});
    lane = std::prev(last.automation_lanes.end());
  }
  float v = *value;
  if (lane->name == "volume") v = std::clamp(v, 0.0f, 1.0f);
  if (lane->name == "pan") v = std::clamp(v, -1.0f, 1.0f);
  lane->points.push_back(AutomationPoint{std::min(*beat, MAX_FILE_BEAT), v});
}

// Where a clip line's audio file comes from, and what is left of the decoding budget.
struct ClipFiles {
  const fs::path& folder;
  float sample_rate;
  uint64_t budget;
  std::set<std::string>& names;  // the clip files read
};

// A clip line; an audio clip's file that is no bare name or does not load fails the whole read.
Status read_clip(const Fields& f, Track& last, ClipFiles& files) {
  if (f.count < 5) return ok_status();
  const double start = file_beat(parse_f64(f[2]).value_or(0.0), 0.0);
  if (f[1] == "midi") {
    const double length = file_beat(parse_f64(f[3]).value_or(4.0), 4.0);
    last.clips.push_back(make_midi_clip(std::string(f[4]), start, length));
    return ok_status();
  }
  if (!is_bare_file_name(f[3]))
    return Error{"The audio clip file \"" + std::string(f[3]) + "\" is not a file name in the project's folder"};
  auto samples = load_wav_mono(files.folder / std::string(f[3]), files.sample_rate, files.budget);
  if (!samples) return Error{samples.error()};
  files.budget -= samples->size();
  files.names.emplace(f[3]);
  last.clips.push_back(make_audio_clip(std::string(f[4]), start, make_audio_buffer(std::move(*samples))));
  return ok_status();
}

void read_note(const Fields& f, Track& last) {
  if (f.count < 5 || last.clips.empty()) return;
  std::vector<Note>* notes = last.clips.back().notes();
  if (!notes) return;
  Note n;
  n.start = file_beat(parse_f64(f[1]).value_or(0.0), 0.0);
  n.length = file_beat(parse_f64(f[2]).value_or(0.25), 0.25);
  // Keys above 127 exist in no editor, instrument table or MIDI message.
  n.key = std::min<uint8_t>(parse_u8(f[3]).value_or(60), 127);
  n.velocity = clamp_or(parse_f32(f[4]).value_or(0.8f), 0.0f, 1.0f, 0.8f);
  notes->push_back(n);
}

// A file may list a lane's points in any order; the lanes keep them by beat.
void sort_automation(Project& p) {
  for (Track& t : p.tracks)
    for (AutomationLane& lane : t.automation_lanes)
      std::stable_sort(lane.points.begin(), lane.points.end(),
                       [](const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });
}

// The reader; the names of the clip files it read go to `clip_files`.
Result<Project> parse_text(std::string_view text, const fs::path& folder, float sample_rate, uint64_t budget,
                           std::set<std::string>& clip_files) {
  Lines lines{text};
  std::string_view line;
  if (!lines.next(line) || line.size() < PROJECT_MAGIC.size() || line.substr(0, PROJECT_MAGIC.size()) != PROJECT_MAGIC)
    return Error{"Not a Quivertane project"};

  Project p;
  p.bpm = 100;
  p.sample_rate = sample_rate;
  ClipFiles files{folder, sample_rate, budget, clip_files};
  while (lines.next(line)) {
    const Fields f = split_fields(line);
    const std::string_view key = f[0];
    Track* last = p.tracks.empty() ? nullptr : &p.tracks.back();
    if (key == "bpm") {
      read_bpm(f, p);
    } else if (key == "loop") {
      read_loop(f, p);
    } else if (key == "track") {
      read_track(f, p);
    } else if (!last) {
      continue;  // the other lines belong to a track
    } else if (key == "fx") {
      read_fx(f, *last);
    } else if (key == "auto") {
      read_auto(f, *last);
    } else if (key == "clip") {
      if (Status s = read_clip(f, *last, files); !s) return Error{s.error()};
    } else if (key == "note") {
      read_note(f, *last);
    }
  }
  sort_automation(p);
  return p;
}

}  // namespace

Result<Project> parse_project(std::string_view text, const fs::path& folder, float sample_rate, uint64_t budget) {
  std::set<std::string> clip_files;
  return catch_out_of_memory([&] { return parse_text(text, folder, sample_rate, budget, clip_files); });
}

Result<Project> read_project_file(const fs::path& chosen, float sample_rate) {
  // The song a link names has its clip files beside it, not beside the link.
  const auto real = file_a_link_names(chosen);
  if (!real) return Error{real.error()};
  const fs::path& path = *real;
  // Another program saving here: its temporaries are not stale, and the open does not wait.
  const FolderLock lock(folder_of(path), false);
  std::set<std::string> clip_files;
  auto opened = catch_out_of_memory([&]() -> Result<Project> {
    auto text = read_regular_file(path);
    if (!text) return Error{text.error()};
    if (!utf8_is_valid(*text)) return Error{"The file is not valid UTF-8 text"};
    return parse_text(*text, folder_of(path), sample_rate, DECODE_BUDGET_SAMPLES, clip_files);
  });
  // A save that was killed left files that this project's next save would otherwise write
  // over or never see again; the ones the file names (a killed save's new clips) stay.
  if (opened && lock.held()) remove_stale_temporaries(path, clip_files);
  return opened;
}

}  // namespace quivertane
