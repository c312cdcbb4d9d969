/*
 * Tests the audio callback, the transport helpers, the soft clip limiter, the analyzer buffer,
 * snapshot publishing and stream opening. The `Engine` wrapper pairs an `EngineShared` with an
 * `AnalyzerBuffer` and runs one callback per `run` call. `pad_project` and `audio_project` build
 * one-track songs, so the expected voices and samples can be worked out by hand. Most tests set
 * `playing`, `position` and `loop_samples` directly on the shared state before a run, then read
 * the playhead, voices, mix buffers and analyzer afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/engine_callback.h"
#include "engine/engine_stream.h"
#include "engine/soft_clip.h"
#include "engine/transport.h"
#include "engine/voice.h"
#include "model/demo_project.h"
#include "platform/fake_audio_device.h"
#include "support/stream_checks.h"

namespace quivertane {
namespace {

// Serves both as the project sample rate and for turning frame counts into seconds (dt = 1 /
// RATE).
constexpr float RATE = 44100.0f;
// The largest frame: used as a voice end that never comes within a test, and as the value a
// saturating playhead must stop at.
constexpr uint64_t HELD = std::numeric_limits<uint64_t>::max();
constexpr InstrumentId STRINGS_PAD = 6;  // slow release: voices outlive a whole buffer

// One strings track whose notes start at the given frames and hold for a long time.
Project pad_project(std::vector<uint64_t> note_frames = {}) {
  Project p;
  p.bpm = 120.0;
  p.sample_rate = RATE;
  Track t = new_track("Pad", STRINGS_PAD, 0);
  // At 120 bpm one beat is RATE / 2 = 22050 frames; for f = 1000 the beat is 1000.5 / 22050, which
  // maps back to 1000.5 frames and truncates to 1000.
  std::vector<Note> notes;
  // Half a frame late, so truncating the beat back to frames lands on `f` exactly.
  for (uint64_t f : note_frames) notes.push_back({(static_cast<double>(f) + 0.5) / (RATE / 2.0), 100.0, 0.8f, 60});
  // A 1000-beat clip from beat 0 covers every frame these tests reach, so no note is cut off by
  // the clip end.
  t.clips.push_back(make_midi_clip("Pad", 0.0, 1000.0, std::move(notes)));
  p.tracks.push_back(std::move(t));
  return p;
}

// An audio track that plays `samples` from frame 0 at unit volume.
Project audio_project(std::vector<float> samples) {
  Project p;
  p.bpm = 120.0;
  p.sample_rate = RATE;
  Track t = new_track("Audio", AUDIO_TRACK, 0);
  // Unit volume makes the mix follow the clip samples, so a sample of -5 shows up as a mix
  // magnitude of 5 further down.
  t.volume = 1.0f;
  t.clips.push_back(make_audio_clip("Audio", 0.0, make_audio_buffer(std::move(samples))));
  p.tracks.push_back(std::move(t));
  return p;
}

// The project is shared as a const snapshot, as the callback expects, and the analyzer keeps its
// state across `run` calls.
struct Engine {
  EngineShared shared;
  AnalyzerBuffer analyzer;
  explicit Engine(Project p) { shared.project = std::make_shared<const Project>(std::move(p)); }
  std::vector<float> run(size_t frames, size_t channels = 2) {
    // Prefilling with -7 makes any sample the callback fails to write stand out, including extra
    // channels it must zero.
    std::vector<float> out(frames * channels, -7.0f);
    // The length passed is the sample count, frames × channels, not the frame count.
    engine_audio_callback(shared, analyzer, out.data(), out.size(), channels);
    return out;
  }
};

TEST(EngineCallback, ShortLoopWrapsSeveralTimesInOneBuffer) {
  // A note on the loop start starts again on every pass, so each chunk leaves a voice behind.
  Engine e(pad_project({1000}));
  e.shared.playing = true;
  e.shared.position = 900;
  e.shared.loop_samples = std::pair<uint64_t, uint64_t>{1000, 1100};
  e.run(512);
  // 200 frames to reach 1100, then three full 100-frame passes make 500 frames; the last 12 frames
  // end at 1000 + 12.
  EXPECT_EQ(e.shared.position, 1012u);

  // Chunks 200 (to 1100), 100, 100, 100 and 12: one voice per pass from 1000, each of the first
  // four released at its wrap after 100 frames; elapsed times show the later chunks.
  const VoiceList& voices = e.shared.renderer.voices;
  // The project itself has no notes before 1000, and each of the five passes starts the note at
  // 1000 again, giving one voice per pass.
  ASSERT_EQ(voices.size(), 5u);
  const float dt = 1.0f / RATE;
  // Voice i starts at buffer offset 100 + 100·i, so it has run 512 − 100 − 100·i frames by the end
  // of the buffer: 412, 312, 212, 112 and 12.
  const double elapsed_frames[5] = {412, 312, 212, 112, 12};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(voices[i].elapsed, elapsed_frames[i] * dt, 1e-5);
    if (i < 4) {
      ASSERT_TRUE(voices[i].release_time.has_value());
      // Each released voice had played exactly one 100-frame pass when the wrap released it.
      EXPECT_NEAR(*voices[i].release_time, 100 * dt, 1e-5);
    } else {
      // The fifth pass is still running when the buffer ends, so its voice has not been released.
      EXPECT_FALSE(voices[i].release_time.has_value());
    }
  }
}

TEST(EngineCallback, WrapsOnlyWhenTheBufferReachesTheLoopEnd) {
  struct Case {
    const char* name;
    bool playing;
    std::optional<std::pair<uint64_t, uint64_t>> loop;
    uint64_t from, to;
    bool released;
  };
  using L = std::pair<uint64_t, uint64_t>;
  // Each row gives a loop, a start and an end playhead, and whether the lone voice was released. A
  // wrap happens only when start + 512 reaches the loop end from before it: 1000 + 512 = 1512
  // wraps to 0. A playhead already at or past the end, or an inverted or empty loop, just
  // advances.
  const Case cases[] = {
      {"ends exactly on the loop end", true, L{0, 1512}, 1000, 0, true},
      {"one frame short of the end", true, L{0, 1513}, 1000, 1512, false},
      {"playhead at the end", true, L{0, 1000}, 1000, 1512, false},
      {"playhead past the end", true, L{0, 1000}, 1200, 1712, false},
      {"start not before end", true, L{1100, 1000}, 900, 1412, false},
      {"empty loop", true, L{1000, 1000}, 900, 1412, false},
      {"no loop", true, std::nullopt, 900, 1412, false},
      {"playhead saturates at the largest frame", true, L{0, 1000}, HELD - 100, HELD, false},
      {"stopped", false, L{1000, 1100}, 900, 900, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `pad_project()` has no notes, so the only voice is the one pushed below, and any release
    // must come from the callback's handling of a wrap.
    Engine e(pad_project());
    e.shared.renderer.voices.push_back(make_voice(STRINGS_PAD, 60, 0.8f, 0, 0, HELD, false));
    e.shared.playing = c.playing;
    e.shared.loop_samples = c.loop;
    e.shared.position = c.from;
    e.run(512);
    EXPECT_EQ(e.shared.position, c.to);
    // The count stays at one, so a wrap must not start any voice.
    ASSERT_EQ(e.shared.renderer.voices.size(), 1u);
    EXPECT_EQ(e.shared.renderer.voices[0].release_time.has_value(), c.released);
  }
}

TEST(EngineTransport, StopReleasesAllButHeldKeysAndResumesInPlace) {
  // The test drives the transport on a bare `EngineShared`, without any project.
  EngineShared e;
  e.playing = true;
  e.position = 5000;
  e.renderer.voices.push_back(make_voice(instruments::GRAND_PIANO, 60, 0.85f, 0, 0, HELD, true));    // held key
  e.renderer.voices.push_back(make_voice(instruments::GRAND_PIANO, 62, 0.8f, 0, 0, 11025, false));   // preview
  e.renderer.voices.push_back(make_voice(instruments::GRAND_PIANO, 64, 0.7f, 0, 0, 40000, false));   // sequenced
  // Stopping releases the voices whose last `make_voice` argument is false and leaves the held key
  // sounding. The playhead stays where it was.
  toggle_playback(e);
  EXPECT_FALSE(e.playing);
  EXPECT_FALSE(e.renderer.voices[0].release_time.has_value());
  EXPECT_TRUE(e.renderer.voices[1].release_time.has_value());
  EXPECT_TRUE(e.renderer.voices[2].release_time.has_value());
  toggle_playback(e);
  EXPECT_TRUE(e.playing);
  // Resuming continues from 5000 rather than rewinding.
  EXPECT_EQ(e.position, 5000u);
}

TEST(EngineTransport, SeekConvertsBeatsWithSaturationAndReleases) {
  struct Case {
    double beats, bpm;
    float rate;
    uint64_t frame;
  };
  // frame = beats × 60 / bpm × rate. For example 4 × 0.5 × 44100 = 88200 and 2.5 × 0.6 × 48000 =
  // 72000. Negative and NaN beats clamp to 0, and 1e300 saturates at the largest frame.
  const Case cases[] = {
      {-3, 120, 44100, 0},
      {4, 120, 44100, 88200},
      {NAN, 120, 44100, 0},
      {1e300, 120, 44100, std::numeric_limits<uint64_t>::max()},
      {2.5, 100, 48000, 72000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beats);
    EngineShared e;
    e.position = 123;
    e.renderer.voices.push_back(make_voice(instruments::GRAND_PIANO, 60, 0.7f, 0, 0, 40000, false));
    seek_to_beats(e, c.beats, c.bpm, c.rate);
    EXPECT_EQ(e.position, c.frame);
    // A seek releases sounding voices and leaves the transport stopped, whatever it was before.
    EXPECT_TRUE(e.renderer.voices[0].release_time.has_value());
    EXPECT_FALSE(e.playing);
  }
}

TEST(EngineCallback, SoftClipKeepsQuietSamplesAndBendsLoudOnes) {
  EXPECT_EQ(soft_clip(0.8f), 0.8f);
  EXPECT_EQ(soft_clip(-0.5f), -0.5f);
  // Above the knee at 0.8 the curve bends: at 1.0 it gives 0.8 + 0.2·tanh(1) ≈ 0.9523.
  EXPECT_EQ(soft_clip(1.0f), 0.8f + 0.2f * std::tanh(1.0f));
  EXPECT_NEAR(soft_clip(1.0f), 0.9523f, 1e-4);
  // In float arithmetic, large magnitudes reach exactly ±1.
  EXPECT_EQ(soft_clip(-5.0f), -1.0f);
  EXPECT_EQ(soft_clip(1e30f), 1.0f);
  EXPECT_EQ(soft_clip(NAN), 0.0f);  // silence, never a NaN on the device
}

// The song as the callback hands it to the device: the same mix, limited, in any channel layout.
TEST(EngineCallback, MapsTheLimitedMixOntoTheDeviceChannels) {
  // Both 1.0 and -5.0 are past the knee, so the limiter changes them. The clip is five samples
  // long, so frames 5 to 7 are silence.
  const std::vector<float> samples = {0.25f, 1.0f, -5.0f, 0.5f, 0.1f};
  // Mono, stereo and a six-channel layout.
  for (size_t channels : {1u, 2u, 6u}) {
    SCOPED_TRACE(channels);
    Engine e(audio_project(samples));
    e.shared.playing = true;
    const std::vector<float> out = e.run(8, channels);
    for (size_t i = 0; i < 8; ++i) {
      // The expected device output is recomputed from the unlimited mix that the callback leaves
      // in `mix_left` and `mix_right`.
      const float l = soft_clip(e.shared.mix_left[i]);
      const float r = soft_clip(e.shared.mix_right[i]);
      const float* frame = &out[i * channels];
      if (channels == 1) {
        // Mono devices get the average of the two limited sides.
        EXPECT_EQ(frame[0], (l + r) * 0.5f) << i;
      } else {
        EXPECT_EQ(frame[0], l) << i;
        EXPECT_EQ(frame[1], r) << i;
        // Channels past the second are written as zero, overwriting the -7 prefill.
        for (size_t k = 2; k < channels; ++k) EXPECT_EQ(frame[k], 0.0f) << i;
      }
      // The analyzer stores the mono average of the limited samples, whatever the device layout.
      EXPECT_EQ(e.analyzer.samples[i].load(), (l + r) * 0.5f) << i;
      EXPECT_LE(std::fabs(frame[0]), 1.0f);
    }
    // The audio clip reaches both sides at unit volume; the peaks are taken before limiting.
    EXPECT_NEAR(std::fabs(e.shared.mix_left[2]), 5.0f, 1e-5);
    // The peaks are kept as float bit patterns inside atomic integers, so they are read back with
    // `bit_cast`.
    const float peak_left = std::bit_cast<float>(e.analyzer.peak_left.load());
    const float peak_right = std::bit_cast<float>(e.analyzer.peak_right.load());
    EXPECT_EQ(peak_left, std::fabs(e.shared.mix_left[2]));
    EXPECT_EQ(peak_right, std::fabs(e.shared.mix_right[2]));
    // The write count advances once per frame: 8 here.
    EXPECT_EQ(e.analyzer.write_count.load(), 8u);
  }
}

// A peak only rises within the analyzer until a reader takes it with `exchange(0)`.
TEST(EngineCallback, PeaksRiseUntilTakenByExchange) {
  Engine e(audio_project({0.5f, -0.25f}));
  e.shared.playing = true;
  e.run(4);
  // `exchange` reads the peak and resets it to 0 in one step.
  const float first = std::bit_cast<float>(e.analyzer.peak_left.exchange(0));
  EXPECT_NEAR(first, 0.5f, 1e-5);
  e.run(4);  // past the clip: silence keeps the taken peak at 0
  EXPECT_EQ(e.analyzer.peak_left.load(), 0u);
  // Starting at frame 1 replays the -0.25 sample; the peak stores its magnitude, 0.25.
  e.shared.position = 1;
  e.run(4);  // -0.25 again
  EXPECT_NEAR(std::bit_cast<float>(e.analyzer.peak_left.load()), 0.25f, 1e-5);
  e.shared.position = 0;
  e.run(4);  // louder raises, a later quieter buffer would not lower
  EXPECT_NEAR(std::bit_cast<float>(e.analyzer.peak_left.load()), 0.5f, 1e-5);
}

TEST(EngineCallback, AnalyzerRingWrapsAt8192) {
  // The ramp stays below 0.09, under the limiter's knee, so every sample passes through unchanged.
  std::vector<float> ramp(9000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) * 1e-5f;
  Engine e(audio_project(ramp));
  e.shared.playing = true;
  // 16 × 512 = 8192 frames fill the ring exactly once.
  for (int i = 0; i < 16; ++i) e.run(512);
  const std::vector<float> last = e.run(8, 1);  // frames 8192..8199
  EXPECT_EQ(e.analyzer.write_count.load(), 8200u);
  // The mono output is (l + r) / 2, the same value the analyzer stores, so slots 0 to 7 must equal
  // it.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(e.analyzer.samples[i].load(), last[i]) << i;
  EXPECT_NEAR(e.analyzer.samples[0].load(), 8192 * 1e-5f, 1e-5);
  // Slot 8 still holds frame 8 from the first pass around the ring.
  EXPECT_NEAR(e.analyzer.samples[8].load(), 8 * 1e-5f, 1e-5);  // not yet overwritten
}

TEST(EngineCallback, StoppedBufferKeepsThePlayheadAndLetsVoicesSound) {
  Engine e(pad_project());
  e.shared.position = 777;
  e.shared.renderer.voices.push_back(make_voice(STRINGS_PAD, 60, 0.85f, 0, 0, HELD, true));
  std::vector<float> out;
  // 20 × 512 = 10240 frames give the slow attack time to become audible.
  for (int i = 0; i < 20; ++i) out = e.run(512);  // past the pad's slow attack
  EXPECT_EQ(e.shared.position, 777u);
  float loudest = 0;
  for (float v : out) loudest = std::max(loudest, std::fabs(v));
  EXPECT_GT(loudest, 0.01f);
  // Only the `Engine` still owns the project, so the callback did not keep a reference past its
  // return.
  EXPECT_EQ(e.shared.project.use_count(), 1);  // the callback let go of its snapshot
}

// The audio thread renders while the GUI publishes; every replaced snapshot must be freed by
// the publisher, never by the callback that was rendering from it.
TEST(EngineCallback, SnapshotsAreFreedByThePublisherWhileTheStreamRuns) {
  // Heap ownership lets the audio thread and the test share one engine and one analyzer.
  auto engine = std::make_shared<EngineShared>();
  auto analyzer = std::make_shared<AnalyzerBuffer>();
  const Project song = demo_project(RATE);
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<int> freed_elsewhere{0}, freed{0};
  // Each snapshot's deleter counts every free, and separately the frees that happen on a thread
  // other than the test's own.
  auto snapshot = [&] {
    return std::shared_ptr<const Project>(new Project(song), [&](const Project* p) {
      if (std::this_thread::get_id() != gui) ++freed_elsewhere;
      ++freed;
      delete p;
    });
  };
  // A snapshot is published before the audio thread starts, so the first callback has a project to
  // render.
  publish_snapshot(*engine, snapshot());
  engine->playing = true;
  std::atomic<bool> stop{false};
  std::atomic<int> callbacks{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 64);
    while (!stop) {
      engine_audio_callback(*engine, *analyzer, out.data(), out.size(), 2);
      ++callbacks;
    }
  });
  int swaps = 0;
  // Interleave: keep publishing until the stream has rendered plenty of buffers in between.
  for (; swaps < 2000 || callbacks < 2000; ++swaps) publish_snapshot(*engine, snapshot());
  stop = true;
  audio.join();
  // The loop replaced `swaps` snapshots; the latest one is still held by the engine. So exactly
  // `swaps` frees are expected at this point.
  EXPECT_EQ(freed.load(), swaps);
  EXPECT_EQ(freed_elsewhere.load(), 0);
}

TEST(EngineCallback, ErrorCallbackWritesOneLine) {
  testing::internal::CaptureStderr();
  audio_error_callback("stream invalidated");
  // The message gets a fixed prefix and one newline.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio error: stream invalidated\n");
}

TEST(EngineStream, OpensOnAFloatDeviceOrSaysWhy) {
  struct Case {
    const char* name;
    FakeAudioSpec spec;
    const char* error;
    float rate;  // default_output_rate
  };
  // A null error means the stream should open. `rate` is what `default_output_rate` reports: 48000
  // from a readable device, 44100 when there is no device or its config cannot be read.
  const Case cases[] = {
      {"f32", FakeAudioSpec{}, nullptr, 48000},
      {"no device", FakeAudioSpec::no_device(), "No audio output device found", 44100},
      {"i16", FakeAudioSpec::with_format(SampleFormat::I16), "Unsupported audio format (f32 required)", 48000},
      {"unreadable", test::unreadable_config(), "config unreadable", 44100},
      {"unbuildable", test::unbuildable_stream(), "cannot build", 48000},
      {"no start", FakeAudioSpec::failing_start("refused"), "refused", 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioHost host(c.spec);
    EXPECT_EQ(default_output_rate(host), c.rate);
    auto engine = std::make_shared<EngineShared>();
    // The demo song is built at the rate the host reports.
    engine->project = std::make_shared<const Project>(demo_project(c.rate));
    auto analyzer = std::make_shared<AnalyzerBuffer>();
    Result<AudioStreamPtr> stream = open_engine_stream(host, engine, analyzer);
    test::expect_open_result(host, stream, c.error);
    if (!c.error && stream.ok()) {
      // The analyzer takes the device's rate.
      EXPECT_EQ(analyzer->sample_rate.load(), 48000.0f);
      // Stopped at start: silence, and the playhead waits for play.
      std::vector<float> out = host.streams()[0]->pull<float>(512);
      for (float v : out) ASSERT_EQ(v, 0.0f);
      toggle_playback(*engine);
      out = host.streams()[0]->pull<float>(4800);
      // Once playing, each pulled frame advances the playhead by one: 4800 in total.
      EXPECT_EQ(engine->position, 4800u);
      EXPECT_NE(*std::max_element(out.begin(), out.end()), 0.0f);
    }
  }
}

TEST(EngineStream, ZeroAndSixChannelDevicesGetWholeFrames) {
  for (uint32_t channels : {0u, 6u}) {
    SCOPED_TRACE(channels);
    FakeAudioHost host(FakeAudioSpec::with_channels(channels));
    auto engine = std::make_shared<EngineShared>();
    engine->project = std::make_shared<const Project>(demo_project(48000));
    engine->playing = true;
    auto analyzer = std::make_shared<AnalyzerBuffer>();
    Result<AudioStreamPtr> stream = open_engine_stream(host, engine, analyzer);
    ASSERT_TRUE(stream.ok());
    // 1536 samples: 1536 mono frames, or 256 six-channel frames.
    std::vector<float> out(6 * 256);
    host.streams()[0]->pull_into(out.data(), out.size());
    // No channels is taken as mono, so the buffer is 6 x 256 frames of one sample each.
    EXPECT_EQ(engine->position, channels == 0 ? 6u * 256 : 256u);
  }
}

}  // namespace
}  // namespace quivertane
