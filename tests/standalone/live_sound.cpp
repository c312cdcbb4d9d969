// Plays the demo song on the system's default output device for a given time, the way the
// program's start-up opens it; tests/scripts/40-live-sound.sh runs it (it is no CTest test) and
// records what it sends. Skipped unless QUIVERTANE_LIVE_SOUND_SECONDS is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/engine_stream.h"
#include "engine/transport.h"
#include "metronome/metronome_stream.h"
#include "model/demo_project.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// Plays for the requested seconds and checks that the playhead moved about as far in audio time as
// wall time passed. With QUIVERTANE_EXPECT_NO_DEVICE set, it instead checks that both streams fail
// with their texts.
TEST(LiveSound, PlaysTheDemoSongOnTheDefaultDevice) {
  const char* seconds_text = std::getenv("QUIVERTANE_LIVE_SOUND_SECONDS");
  if (!seconds_text) GTEST_SKIP() << "QUIVERTANE_LIVE_SOUND_SECONDS is not set";
  // atof gives 0 for text that is not a number: the sleep is then empty and the tolerance is 0.05
  // s.
  const double seconds = std::atof(seconds_text);
  const bool expect_no_device = std::getenv("QUIVERTANE_EXPECT_NO_DEVICE") != nullptr;

  std::unique_ptr<AudioHost> host = make_system_audio_host();
  // With no device this must fall back to 44100 Hz, as checked below.
  const float rate = default_output_rate(*host);
  auto engine = std::make_shared<EngineShared>();
  const Project song = demo_project(rate);
  // The song is published before the stream opens, so the engine holds it by the time the stream
  // can pull.
  publish_project(*engine, song);
  auto analyzer = std::make_shared<AnalyzerBuffer>();
  Result<AudioStreamPtr> stream = open_engine_stream(*host, engine, analyzer);
  Result<AudioStreamPtr> metronome = open_metronome_stream(*host, std::make_shared<MetronomeShared>());
  std::printf("rate: %.0f\nengine: %s\nmetronome: %s\n", rate, stream.ok() ? "running" : stream.error().c_str(),
              metronome.ok() ? "running" : metronome.error().c_str());

  if (expect_no_device) {
    EXPECT_EQ(rate, 44100.0f);
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error(), "No audio output device found");
    ASSERT_FALSE(metronome.ok());
    EXPECT_EQ(metronome.error(), "No audio output device");
    toggle_playback(*engine);  // the transport still works; nothing renders
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(engine->mutex);
    // With no stream nothing renders, so the playhead must stay at 0 even though playback was
    // toggled on.
    EXPECT_EQ(engine->position, 0u);
    return;
  }

  ASSERT_TRUE(stream.ok()) << stream.error();
  EXPECT_TRUE(metronome.ok()) << metronome.error();
  // Once the stream is open, the analyzer's rate must equal the device rate the song was built
  // for.
  EXPECT_EQ(analyzer->sample_rate.load(), rate);
  toggle_playback(*engine);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  uint64_t position;
  {
    std::lock_guard lock(engine->mutex);
    position = engine->position;
  }
  // Converts frames to seconds: 96000 frames at 48000 Hz are 2 s.
  const double played = static_cast<double>(position) / rate;
  std::printf("playhead moved %.3f s in %.3f s\n", played, elapsed);
  // The tolerance is 10% plus 50 ms: for 5 s elapsed, played must land within 0.55 s of 5 s.
  EXPECT_NEAR(played, elapsed, 0.1 * elapsed + 0.05);
}

}  // namespace
}  // namespace quivertane
