// The playhead as the frame reads it back from the engine, and what the commands that floor it
// make of it: the bar and beat the user put it on, at tempos whose beats are no whole number
// of frames.
#include <gtest/gtest.h>

#include "app/frame_steps.h"
#include "arrangement/loop_bar.h"
#include "audio_io/wav_writer.h"
#include "edit/command.h"
#include "edit/transport_commands.h"
#include "engine/engine_stream.h"
#include "engine/transport.h"
#include "files/audio_actions.h"
#include "model/numeric.h"
#include "platform/fake_audio_device.h"
#include "record/recording.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "widgets/position_text.h"

namespace quivertane {
namespace {

FakeAudioSpec device_at(uint32_t rate) {
  FakeAudioSpec spec;
  spec.config = OutputConfig{rate, 2, SampleFormat::F32};
  return spec;
}

// A test app at `bpm` whose engine plays on a fake device at `rate`.
struct DeviceApp {
  std::unique_ptr<AppState> app;
  FakeAudioHost host;
  DeviceApp(double bpm, uint32_t rate)
      : app(test::make_test_app(static_cast<float>(rate))),
        host(device_at(rate)) {
    app->project.bpm = bpm;
    publish_project(*app);
    auto stream = open_engine_stream(host, app->audio_output.engine, app->audio_output.analyzer);
    EXPECT_TRUE(stream.ok()) << stream.error();
    if (stream.ok()) app->audio_output.stream = std::move(*stream);
  }
  EngineShared& engine() { return *app->audio_output.engine; }
  // One device buffer, then the frame's engine read.
  void frame() {
    host.streams().at(0)->pull<float>(512);
    read_engine_state(*app);
  }
  // A click on the ruler at `beat`, and the frame that follows.
  void seek(Beat beat) {
    seek_to_beats(engine(), beat, app->project.bpm, app->project.sample_rate);
    frame();
  }
};

TEST(PlayheadReading, EveryCommandThatFloorsThePlayheadSeesTheBeatSeekedTo) {
  test::TempDir dir{"playhead"};
  const double tempos[] = {100, 110, 120, 130, 140, 99.5, 333.3};
  const uint32_t rates[] = {44100, 48000};
  struct Beats { Beat beat; const char* readout; Beat bar; const char* loop; Beat whole; };
  const Beats beats[] = {
      {0, "1.1.1", 0, "bars 1-1", 0},
      {1, "1.2.1", 0, "bars 1-1", 1},
      {4, "2.1.1", 4, "bars 2-2", 4},
      {8, "3.1.1", 8, "bars 3-3", 8},
      {1000.25, "251.1.2", 1000, "bars 251-251", 1000},
  };
  for (const uint32_t rate : rates) {
    const auto wav = dir / ("hit" + std::to_string(rate) + ".wav");
    const std::vector<float> frame{0.5f, 0.5f};
    ASSERT_TRUE(write_wav(wav, frame, rate).ok());
    for (const double bpm : tempos) {
      for (const Beats& b : beats) {
        SCOPED_TRACE(testing::Message() << bpm << " BPM, " << rate << " Hz, beat " << b.beat);
        DeviceApp d(bpm, rate);
        AppState& app = *d.app;
        d.seek(b.beat);
        EXPECT_EQ(app.playhead, b.beat);
        EXPECT_EQ(position_text(app.playhead), b.readout);

        LoopState loop;
        apply_loop_menu_action(loop, {LoopMenuAction::Kind::Bars, 1}, app.playhead, std::nullopt);
        EXPECT_EQ(loop_range_text(loop.start, loop.end), b.loop);

        import_audio_file(app, wav);
        EXPECT_EQ(app.project.tracks.back().clips.at(0).start, b.whole) << app.status;

        // Recording from here, without the count-in, on the first track.
        app.current_track = 0;
        app.count_in = false;
        toggle_record(app);
        ASSERT_TRUE(std::holds_alternative<RecordRecording>(app.record)) << app.status;
        EXPECT_EQ(app.project.tracks[0].clips.back().start, b.bar);
        // The recording's own seek keeps the frame; playing moves on from it.
        EXPECT_EQ(d.engine().position, seek_frame(b.beat, bpm, rate));
        d.frame();
        EXPECT_TRUE(app.playing);
        EXPECT_EQ(d.engine().position, seek_frame(b.beat, bpm, rate) + 512);
        EXPECT_GT(app.playhead, b.beat);
      }
    }
  }
}

TEST(PlayheadReading, TempoChangesKeepThePlayheadOnItsBeat) {
  // Each change seeks again to the beat read back: a reading a hair early lost a frame each time.
  DeviceApp d(100, 48000);
  d.seek(8);
  for (const double bpm : {110.0, 130.0, 140.0, 99.5, 121.3, 100.0}) {
    change_tempo(*d.app, bpm);
    d.frame();
    EXPECT_EQ(d.app->playhead, 8.0) << bpm;
    EXPECT_EQ(position_text(d.app->playhead), "3.1.1") << bpm;
  }
}

}  // namespace
}  // namespace quivertane
