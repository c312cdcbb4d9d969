/*
 * Tests the three ways of writing a track's volume, pan, mute and solo (assistant, mixer page and
 * header), and the two effect-setting commands. Each is checked for the snapshots it takes, how it
 * clamps, whether it publishes to the audio engine, and whether it refuses a missing track. The
 * mixer page's forms take a GuiContext, so successive frames of one drag share a single snapshot
 * until end_undo_gesture closes the gesture.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit/edit_fixtures.h"
#include "edit/track_settings.h"
#include "edit/gesture.h"
#include "edit/undo.h"

namespace quivertane {
namespace {

// The mix commands of the assistant, the mixer page and the header write and publish the
// same way and differ only in their undo steps and their clamping.
TEST(TrackMix, EachFormUndoesAndClampsAsItsCallerNeeds) {
  using Mix = std::function<bool(AppState&, GuiContext&, size_t, const TrackMixChange&)>;
  struct Case {
    const char* what;
    Mix mix;
    float volume, pan;
    // The snapshots taken by two calls in one gesture, and then by one call with an empty change
    // after the gesture ends.
    size_t snapshots_for_two_calls, snapshots_for_nothing;
  } cases[] = {
      {"assistant", [](AppState& a, GuiContext&, size_t t, const TrackMixChange& m) { return set_track_mix(a, t, m); },
       1.0f, -1.0f, 2, 1},
      {"mixer page", control_track_mix, 1.2f, -1.5f, 1, 0},
      {"header",
       [](AppState& a, GuiContext&, size_t t, const TrackMixChange& m) { return set_track_mix_without_undo(a, t, m); },
       1.2f, -1.5f, 0, 0},
  };
  for (const Case& c : cases) {
    auto app = test::edit_app();
    GuiContext ctx;
    TrackMixChange first, second;
    first.volume = 0.5;
    second.volume = 1.2;
    second.pan = -1.5;
    second.mute = true;
    // The first call sets only the volume. The second sets volume 1.2, pan -1.5 and mute: the
    // assistant clamps these to 1.0 and -1.0, while the mixer page and the header keep them as
    // given.
    ASSERT_TRUE(c.mix(*app, ctx, 1, first)) << c.what;
    ASSERT_TRUE(c.mix(*app, ctx, 1, second)) << c.what;
    const Track& t = app->project.tracks[1];
    EXPECT_EQ(t.volume, c.volume) << c.what;
    EXPECT_EQ(t.pan, c.pan) << c.what;
    EXPECT_TRUE(t.mute) << c.what;
    EXPECT_FALSE(t.solo) << c.what;
    EXPECT_EQ(app->undo_stack.size(), c.snapshots_for_two_calls) << c.what;
    // The engine's own copy of the project carries the new volume, so every form publishes its
    // write.
    EXPECT_EQ(app->audio_output.engine->project->tracks[1].volume, c.volume) << c.what;

    end_undo_gesture(ctx);
    const size_t before = app->undo_stack.size();
    // An empty change still succeeds. The assistant snapshots it anyway, while the mixer page and
    // the header take no snapshot for it.
    EXPECT_TRUE(c.mix(*app, ctx, 1, {})) << c.what;
    EXPECT_EQ(app->undo_stack.size() - before, c.snapshots_for_nothing) << c.what;

    // Track 3 is past the fixture's tracks, so every form refuses the change.
    test::expect_refused(*app, [&] { EXPECT_FALSE(c.mix(*app, ctx, 3, second)); });
  }
  auto app = test::edit_app();
  GuiContext ctx;
  test::expect_refused(*app, [&] { EXPECT_FALSE(set_track_effects(*app, 3, EffectSettings{})); });
  test::expect_refused(*app, [&] { EXPECT_FALSE(control_track_effects(*app, ctx, 3, EffectSettings{})); });
}

TEST(TrackEffectsCommand, OneSnapshotPerGestureFromTheMixerPage) {
  auto app = test::edit_app();
  GuiContext ctx;
  const EffectSettings start = app->project.tracks[0].effect_settings;
  EffectSettings s = start;
  for (int frame = 0; frame < 3; ++frame) {
    s.reverb.mix = 0.1f * static_cast<float>(frame + 1);
    // Three frames of one gesture share a single snapshot, so one undo returns the settings from
    // before the first frame.
    ASSERT_TRUE(control_track_effects(*app, ctx, 0, s));
  }
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_EQ(app->project.tracks[0].effect_settings, s);
  undo(*app);
  EXPECT_EQ(app->project.tracks[0].effect_settings, start);
}

}  // namespace
}  // namespace quivertane
