/*
 * Unit tests of the timeline's geometry on a fixed TimelineView. They cover snap steps and ruler
 * marks by zoom, wheel zoom and scrolling with their limits, following the playhead, and hit tests
 * of rows, clips and edges. They also cover waveform columns, note previews, rebuilding a clip
 * from a dragged edge and where a bubble is placed. Expected positions come from view36, where an
 * unscrolled beat b lies at x = 250 + 36 * b and rows are 112 px tall starting at y 46.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arrangement/timeline_geometry.h"
#include "edit/clip_drag.h"

namespace quivertane {
namespace {

// Lanes at (250, 46), 36 px per beat, no scroll: the view a 1360 x 920 window starts with,
// less the panels above it.
TimelineView view36() { return TimelineView{250, 46, 0, 36, 0}; }

Project two_tracks() {
  Project p;
  p.bpm = 120;
  // At 1000 Hz and 120 bpm one beat is 500 samples, which keeps sample counts easy to read.
  p.sample_rate = 1000;
  p.tracks.push_back(new_track("Keys", instruments::GRAND_PIANO, 0));
  p.tracks.push_back(new_track("Audio", AUDIO_TRACK, 1));
  return p;
}

TEST(TimelineGeometry, SnapStepByZoomAndTheRulerBeatLines) {
  struct Case {
    float px;
    Beat step;
    bool beat_lines;
  };
  // Steps by zoom: below 18 px per beat the step is one beat and the ruler has only bar lines;
  // from 18 to 27 it is one beat with beat lines; from 28 to 63 half a beat; from 64 up a quarter
  // beat.
  for (const Case c : {Case{6, 1, false}, Case{17, 1, false}, Case{18, 1, true}, Case{27, 1, true},
                       Case{28, 0.5, true}, Case{63, 0.5, true}, Case{64, 0.25, true}, Case{240, 0.25, true}}) {
    EXPECT_EQ(timeline_snap_step(c.px), c.step) << c.px;
    TimelineView v = view36();
    v.px_per_beat = c.px;
    bool any_beat = false;
    // Each ruler is asked for 20 beats of width, and any mark that is not a bar means beat lines
    // are drawn.
    for (const RulerMark& m : ruler_marks(v, 250 + 20 * c.px)) any_beat = any_beat || !m.bar;
    EXPECT_EQ(any_beat, c.beat_lines) << c.px;
  }
  // snap_beat rounds to the nearest multiple of the step, and a step of 0 returns the beat
  // unchanged.
  EXPECT_EQ(snap_beat(5.19, 0.5), 5.0);
  EXPECT_EQ(snap_beat(5.25, 0.5), 5.5);   // a tie goes away from zero
  EXPECT_EQ(snap_beat(-0.25, 0.5), -0.5);
  EXPECT_EQ(snap_beat(5.19, 0), 5.19);
}

TEST(TimelineGeometry, RulerMarksNumberTheBarsOfTheVisibleBeats) {
  TimelineView v = view36();
  v.scroll = 6.5;
  const std::vector<RulerMark> marks = ruler_marks(v, 250 + 36 * 10);  // beats 6.5 .. 16.5
  ASSERT_FALSE(marks.empty());
  // The marks run from the whole beat 6, just before the visible 6.5, to 17, just past 16.5.
  EXPECT_EQ(marks.front().x, x_of_beat(v, 6));
  EXPECT_EQ(marks.back().x, x_of_beat(v, 17));
  std::vector<uint64_t> bars;
  for (const RulerMark& m : marks)
    if (m.bar) bars.push_back(m.bar_number);
  // Bars begin every four beats and are numbered from 1, so beats 8, 12 and 16 start bars 3, 4 and
  // 5.
  EXPECT_EQ(bars, (std::vector<uint64_t>{3, 4, 5}));
  // Worked: x_of_beat(v, 8) = 250 + (8 - 6.5) * 36 = 304.
  EXPECT_EQ(std::fmod(x_of_beat(v, 8), 1.0f), 0.0f);  // an integral x for the bar line
}

TEST(TimelineGeometry, ZoomKeepsThePointersBeatAndStopsAtItsLimits) {
  struct Case {
    float from, factor, to;
    Beat scroll_before;
    float pointer_x;
  };
  // The zoom is clamped to 6..240 px per beat: 200 * 2 stops at 240, and 10 * 0.25 = 2.5 is raised
  // to 6.
  for (const Case c : {Case{36, 2, 72, 10, 600}, Case{200, 2, 240, 10, 600}, Case{10, 0.25f, 6, 10, 600},
                       Case{36, 0.5f, 18, 3, 900}}) {
    TimelineView v = view36();
    v.px_per_beat = c.from;
    v.scroll = c.scroll_before;
    const Beat before = beat_at_x(v, c.pointer_x);
    apply_wheel(v, {c.factor, 0, 0, c.pointer_x}, 3, 300);
    EXPECT_EQ(v.px_per_beat, c.to);
    // The pointer's beat is held only while the scroll has not been clamped at 0.
    if (v.scroll > 0) {
      EXPECT_NEAR(beat_at_x(v, c.pointer_x), before, 1e-4) << c.from << "x" << c.factor;
    }
    EXPECT_GE(v.scroll, 0);
  }
  // Zooming out about a pointer far right of a view near the start pins it to beat 0.
  TimelineView v = view36();
  v.scroll = 0.1;
  // Worked: the beat at x 900 is 0.1 + 650 / 36 ≈ 18.2. Keeping it under the pointer at 18 px per
  // beat would need a scroll of 18.2 - 650 / 18 ≈ -17.9, so the scroll is clamped to 0.
  apply_wheel(v, {0.5f, 0, 0, 900}, 3, 300);
  EXPECT_EQ(v.scroll, 0);
  v.scroll = 2;
  apply_wheel(v, {1, 500, 0, 260}, 3, 300);  // scrolling far left
  EXPECT_EQ(v.scroll, 0);
}

TEST(TimelineGeometry, VerticalScrollStaysWithinTheRows) {
  TimelineView v = view36();
  // Three 112 px rows in 305 px of height can scroll at most 336 - 305 = 31, and a wheel amount of
  // -1000 goes all the way there.
  apply_wheel(v, {1, 0, -1000, std::nullopt}, 3, 305);
  EXPECT_EQ(v.vscroll, 3 * 112 - 305);  // the demo's 336 px of rows scroll by 31
  apply_wheel(v, {1, 0, 0, std::nullopt}, 1, 305);  // tracks deleted: pulled back at once
  EXPECT_EQ(v.vscroll, 0);
  v.vscroll = 20;
  // Scrolling up by 50 from 20 would pass the top, so it clamps at 0.
  apply_wheel(v, {1, 0, 50, std::nullopt}, 3, 305);
  EXPECT_EQ(v.vscroll, 0);
}

TEST(TimelineGeometry, FollowingJumpsToAPlayheadOutsideTheView) {
  // The cases fit a 30-beat-wide view: a view from 0 ends at 30, so playhead 31 is outside and the
  // scroll jumps to it, while a view from 10 ends at 40 and keeps 40 in view.
  EXPECT_EQ(follow_playhead(0, 31, 30, true), 31);
  EXPECT_EQ(follow_playhead(10, 4, 30, true), 4);
  EXPECT_EQ(follow_playhead(10, 40, 30, true), 10);  // the right edge itself is still in view
  EXPECT_EQ(follow_playhead(0, 31, 30, false), 0);
}

TEST(TimelineGeometry, HitTestsOnRowsAndClips) {
  Project p = two_tracks();
  std::vector<Clip>& clips = p.tracks[0].clips;
  clips.push_back(make_midi_clip("A", 2, 4));           // 322 .. 466
  clips.push_back(make_midi_clip("B", 6, 2));           // starts where A ends
  clips.push_back(make_midi_clip("Over", 3, 2));        // under A: A is answered
  clips.push_back(make_midi_clip("Narrow", 10, 0.25));  // 9 px wide: 3 px zones
  p.tracks[1].clips.push_back(make_audio_clip("Empty", 0, make_audio_buffer({})));
  const TimelineView v = view36();
  // Row 0 starts at the view's lane top, 46, and track 1's row starts 112 px lower.
  const float row0 = 46;
  struct Case {
    const char* name;
    Point p;
    std::optional<ClipRef> clip;
    std::optional<ClipEdge> edge;
  };
  // Clip A spans x 322..466, from 250 + 36 * 2 to 250 + 36 * 6. In row 0, hits count from 4 px to
  // 72 px below the row's top but not at 74.
  const std::vector<Case> cases = {
      {"3 px above the drawn body", {400, row0 + 4}, ClipRef{0, 0}, std::nullopt},
      {"5 px below the drawn body", {400, row0 + 72}, ClipRef{0, 0}, std::nullopt},
      {"the automation strip", {400, row0 + 74}, std::nullopt, std::nullopt},
      {"above the lanes", {400, row0 - 1}, std::nullopt, std::nullopt},
      {"a beat at a clip's end is the next clip's", {x_of_beat(v, 6), row0 + 30}, ClipRef{0, 1}, ClipEdge::Left},
      {"overlap: the earlier clip", {x_of_beat(v, 4), row0 + 30}, ClipRef{0, 0}, std::nullopt},
      {"7 px zone inside the right end", {466 - 7, row0 + 30}, ClipRef{0, 0}, ClipEdge::Right},
      {"8 px inside the right end", {466 - 8, row0 + 30}, ClipRef{0, 0}, std::nullopt},
      {"7 px inside the left end", {322 + 7, row0 + 30}, ClipRef{0, 0}, ClipEdge::Left},
      {"narrow clip, 3 px zone", {610 + 3, row0 + 30}, ClipRef{0, 3}, ClipEdge::Left},
      {"narrow clip, middle", {610 + 4.5f, row0 + 30}, ClipRef{0, 3}, std::nullopt},
      {"an audio clip without samples spans nothing", {250, row0 + 112 + 30}, std::nullopt, std::nullopt},
      {"past the last track", {400, row0 + 2 * 112 + 10}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_clip(p, v, c.p), c.clip) << c.name;
    const auto e = hit_clip_edge(p, v, c.p);
    EXPECT_EQ(e ? std::optional<ClipEdge>(e->edge) : std::nullopt, c.edge) << c.name;
  }
  // The tempo stretches an audio clip: 1000 samples at 1 kHz are 2 beats at 120, 1 at 60.
  p.tracks[1].clips[0] = make_audio_clip("Second", 0, make_audio_buffer(AudioSamples(1000, 0.5f)));
  // Beat 1.5 on track 1 lies inside the 2-beat clip at 120 bpm but past the 1-beat clip at 60 bpm.
  const Point at_1_5{250 + 36 * 1.5f, row0 + 112 + 30};
  EXPECT_TRUE(hit_clip(p, v, at_1_5));
  p.bpm = 60;
  EXPECT_FALSE(hit_clip(p, v, at_1_5));
}

TEST(TimelineGeometry, WaveformColumnsStayInsideTheStripAndSkipNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AudioSamples s(2000, 0.5f);
  // 2000 samples over 72 columns is about 27.8 samples per column, so the 200 NaN samples fill
  // only the first 7 columns entirely.
  for (size_t i = 0; i < 200; ++i) s[i] = nan;  // the first columns hold nothing else
  s[1000] = 3.0f;                               // past full scale: drawn at the strip's edge
  const Clip clip = make_audio_clip("Wave", 0, make_audio_buffer(s));
  const TimelineView v = view36();
  std::vector<WaveColumn> cols;
  // Arguments: row top 100, 2000 samples, 120 bpm, 1000 Hz, so 2000 / 500 = 4 beats and 4 * 36 =
  // 144 px.
  waveform_columns(clip, v, 100, 2000, 120, 1000, cols);  // 2000 samples: 4 beats, 144 px
  ASSERT_FALSE(cols.empty());
  EXPECT_GT(cols.front().x, 250);  // the NaN columns are left out
  for (const WaveColumn& c : cols) {
    EXPECT_TRUE(std::isfinite(c.y0) && std::isfinite(c.y1));
    // No column starts higher than 28 px below the row's top.
    EXPECT_GE(c.y0, 100 + 28);
    EXPECT_GE(c.y1, c.y0 + 1);  // at least one pixel tall
    EXPECT_LT(c.x, 250 + 144);
  }
  EXPECT_EQ(cols.size(), 72u - 7u);  // 72 columns of 2 px, the first 7 nothing but NaN
}

TEST(TimelineGeometry, NotePreviewOfOneKeyAndOfAWideRange) {
  const TimelineView v = view36();
  std::vector<Rect> r;
  note_preview_rects(make_midi_clip("One", 0, 4, {{0, 1, 0.8f, 60}, {2, 1, 0.8f, 60}}), v, 100, r);
  ASSERT_EQ(r.size(), 2u);
  // A single pitch takes a twelfth of the 35 px range from 28 to 63 below the row's top, with its
  // bottom on the range's bottom.
  EXPECT_NEAR(r[0].min_y, 100 + 63 - 35.0f / 12, 1e-4);
  EXPECT_NEAR(r[0].height(), 35.0f / 12, 1e-4);
  // The second note starts at beat 2, which is 72 px right of the lanes' start.
  EXPECT_EQ(r[1].min_x, 250 + 72);
  r.clear();
  note_preview_rects(make_midi_clip("Wide", 0, 4, {{0, 1, 0.8f, 40}, {1, 1, 0.8f, 70}}), v, 100, r);
  // Pitches 40 to 70 make 31 rows of 35 / 31 ≈ 1.13 px, and the highest, 70, sits at the top, 28
  // px below the row's top.
  EXPECT_FLOAT_EQ(r[1].min_y, 100 + 28);
  EXPECT_FLOAT_EQ(r[1].height(), 2);  // 35 / 31 rounds up to the smallest height
}

TEST(TimelineGeometry, EdgeRebuildFromTheClipAsTheDragBegan) {
  // The clip starts at beat 4 and is 4 beats long, with notes at 0 and 3 relative to its start.
  const Clip midi = make_midi_clip("M", 4, 4, {{0, 1, 0.8f, 60}, {3, 1, 0.8f, 62}});
  struct Case {
    const char* name;
    ClipEdge edge;
    Beat q;
    Beat start, length;
    size_t notes;
    Beat first_note;
  };
  // Worked for "left edge in": start 6 and length 8 - 6 = 2; the note at beat 4 falls out, and the
  // one at beat 7 is now 1 beat into the clip.
  const std::vector<Case> cases = {
      {"right edge in", ClipEdge::Right, 6, 4, 2, 1, 0},
      {"right edge stops at 0.25 beat", ClipEdge::Right, 1, 4, 0.25, 1, 0},
      {"right edge out", ClipEdge::Right, 12, 4, 8, 2, 0},
      {"right edge back home", ClipEdge::Right, 8, 4, 4, 2, 0},
      {"right edge within a cut's refusal gives the clip before the drag", ClipEdge::Right, 7.9996, 4, 4, 2, 0},
      {"left edge in", ClipEdge::Left, 6, 6, 2, 1, 1},
      {"left edge stops 0.25 before the end", ClipEdge::Left, 9, 7.75, 0.25, 1, 0},
      {"left edge out keeps the notes in time", ClipEdge::Left, 2, 2, 6, 2, 2},
      {"left edge out stops at 0", ClipEdge::Left, -3, 0, 8, 2, 4},
  };
  for (const Case& c : cases) {
    // Every case rebuilds from the same unchanged midi clip, never from an earlier case's result.
    const Clip k = rebuild_clip_edge(midi, c.edge, c.q, 120, 1000);
    EXPECT_EQ(k.start, c.start) << c.name;
    EXPECT_EQ(k.length, c.length) << c.name;
    ASSERT_EQ(k.notes()->size(), c.notes) << c.name;
    EXPECT_EQ((*k.notes())[0].start, c.first_note) << c.name;
  }
  // Dragging the right edge to where it already is, beat 8, gives back an equal clip.
  EXPECT_EQ(rebuild_clip_edge(midi, ClipEdge::Right, 8, 120, 1000), midi);
  // Audio: outwards changes nothing, inwards cuts at the nearest sample.
  const Clip audio = make_audio_clip("A", 0, make_audio_buffer(AudioSamples(1000, 0.25f)));  // 2 beats
  // The audio clip holds 1000 samples, which is 2 beats at 120 bpm and 1000 Hz, and edges dragged
  // outward leave it unchanged.
  EXPECT_EQ(rebuild_clip_edge(audio, ClipEdge::Right, 5, 120, 1000), audio);
  EXPECT_EQ(rebuild_clip_edge(audio, ClipEdge::Left, -1, 120, 1000), audio);
  // A right edge at beat 1 keeps 1 * 500 = 500 samples.
  EXPECT_EQ((*rebuild_clip_edge(audio, ClipEdge::Right, 1, 120, 1000).audio())->size(), 500u);
  const Clip right = rebuild_clip_edge(audio, ClipEdge::Left, 0.5, 120, 1000);
  EXPECT_EQ(right.start, 0.5);
  // A left edge at 0.5 drops 0.5 * 500 = 250 samples, leaving 750, and the clip now starts at 0.5.
  EXPECT_EQ((*right.audio())->size(), 750u);
}

TEST(TimelineGeometry, BubbleFlipsNearTheRightEdge) {
  // At 500 in a width of 1000 the bubble sits 14 px right of the anchor; at 950 it is placed to
  // the anchor's left instead, at 878.
  EXPECT_EQ(bubble_left(500, 1000), 514);
  EXPECT_EQ(bubble_left(950, 1000), 878);
}

}  // namespace
}  // namespace quivertane
