#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "app/frame_steps.h"
#include "app/startup.h"
#include "engine/engine_shared.h"
#include "engine/transport.h"
#include "platform/fake_audio_device.h"
#include "support/counting_repaint.h"

namespace quivertane {
namespace {

using test::CountingRepaint;

// The program started on a fake device (engine stream first, then the metronome's), playing
// the demo song for a while, so that levels, ring and peaks hold sound.
struct PlayingApp : ::testing::Test {
  FakeAudioHost host;
  std::shared_ptr<CountingRepaint> repaint = std::make_shared<CountingRepaint>();
  std::unique_ptr<AppState> app;

  void SetUp() override {
    GuiContext ctx;
    ctx.repaint = repaint;
    StartupDeps deps;
    deps.args = {"quivertane"};
    deps.audio = &host;
    app = build_app_state(ctx, deps);
    ASSERT_EQ(host.streams().size(), 2u);
    toggle_playback(*app->audio_output.engine);
    for (int i = 0; i < 40; ++i) (void)engine_stream()->pull<float>(512);
    read_engine_state(*app);
    ASSERT_TRUE(app->playing);
  }
  const FakeStreamPtr& engine_stream() const { return host.streams()[0]; }
  const FakeStreamPtr& metronome_stream() const { return host.streams()[1]; }
  // Whether this frame's repaint step asks for the next frame at once.
  bool frame_asks_for_more() {
    CountingRepaint r;
    request_repaint_unless_idle(*app, r);
    return r.now > 0;
  }
};

TEST_F(PlayingApp, ALostEngineStreamStopsTheTransportAndTheNextFrameSaysWhy) {
  const std::string text = "the JACK server closed the stream: JACK server has been closed";
  const std::string status_before = app->status;
  ASSERT_TRUE(frame_asks_for_more());
  ASSERT_GT(*std::max_element(app->meter_levels.begin(), app->meter_levels.end()), 0.002f);

  testing::internal::CaptureStderr();
  engine_stream()->raise_error(text);  // on the stream's side
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio error: " + text + "\n");
  EXPECT_EQ(repaint->now.load(), 1);  // the GUI is woken for it
  EXPECT_EQ(app->status, status_before);  // nothing changes before the frame
  EXPECT_TRUE(app->audio_output.stream);

  take_lost_streams(*app);
  EXPECT_EQ(app->status, text);
  EXPECT_EQ(app->audio_output.error, text);
  EXPECT_FALSE(app->audio_output.stream);
  EXPECT_TRUE(engine_stream()->dropped);
  read_engine_state(*app);
  EXPECT_FALSE(app->playing);
  // Nothing renders any more, so nothing waits for the levels, the ring or the peaks to fall.
  for (float l : app->meter_levels) EXPECT_EQ(l, 0.0f);
  const AnalyzerBuffer& analyzer = *app->audio_output.analyzer;
  EXPECT_TRUE(std::all_of(analyzer.samples.begin(), analyzer.samples.end(), [](const auto& s) { return s.load() == 0.0f; }));
  EXPECT_EQ(analyzer.peak_left.load(), 0u);
  EXPECT_EQ(analyzer.peak_right.load(), 0u);
  EXPECT_FALSE(frame_asks_for_more());
  // Play without a stream: the flag changes, but no frame is asked for.
  toggle_playback(*app->audio_output.engine);
  read_engine_state(*app);
  EXPECT_TRUE(app->playing);
  EXPECT_FALSE(frame_asks_for_more());

  // The metronome's stream is another one: it runs on.
  EXPECT_TRUE(app->metronome.stream);
  EXPECT_FALSE(app->metronome.error);
  EXPECT_FALSE(metronome_stream()->dropped);
  // The loss is told once; a later status stays.
  app->status = "Track added";
  take_lost_streams(*app);
  EXPECT_EQ(app->status, "Track added");
}

TEST_F(PlayingApp, ALostMetronomeStreamIsShownWithItsButtonAndTheSongPlaysOn) {
  const std::string status_before = app->status;
  testing::internal::CaptureStderr();
  metronome_stream()->raise_error("device removed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "metronome audio error: device removed\n");
  EXPECT_EQ(repaint->now.load(), 1);

  take_lost_streams(*app);
  EXPECT_EQ(app->metronome.error, "device removed");
  EXPECT_FALSE(app->metronome.stream);
  EXPECT_TRUE(metronome_stream()->dropped);
  EXPECT_EQ(app->status, status_before);
  read_engine_state(*app);
  EXPECT_TRUE(app->playing);
  EXPECT_TRUE(app->audio_output.stream);
  EXPECT_TRUE(frame_asks_for_more());
  // Like a metronome that never had a stream: it cannot be switched on.
  click_metronome(app->metronome);
  EXPECT_FALSE(app->metronome.enabled);
}

}  // namespace
}  // namespace quivertane
