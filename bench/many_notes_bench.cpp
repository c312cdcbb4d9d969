#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/engine_callback.h"
#include "engine/mixdown.h"
#include "engine/transport.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// One track whose one clip holds `count` notes of `length` beats, evenly spread from beat
// `from` to beat `to`, keys cycling over two octaves.
Project one_clip_of_notes(size_t count, double from, double to, double length, float rate) {
  Project p;
  p.bpm = 120;
  p.sample_rate = rate;
  Clip clip = make_midi_clip("Notes", 0, to);
  std::vector<Note>& notes = *clip.notes();
  notes.reserve(count);
  const double step = (to - from) / static_cast<double>(count);
  for (size_t i = 0; i < count; ++i)
    notes.push_back({from + step * static_cast<double>(i), length, 0.8f, static_cast<uint8_t>(48 + i % 24)});
  Track t = new_track("Organ", instruments::DRAWBAR_ORGAN, 0);
  t.clips.push_back(std::move(clip));
  p.tracks.push_back(std::move(t));
  return p;
}

// One 256-frame stereo callback at 48 kHz while the song plays, with one clip of N notes (the
// argument) over 4,000 beats. The playhead loops over the first four bars, where the same eight
// notes start for every N, the rest lying beyond; "us_per_block" is then the cost of the song's
// size itself, which should not grow with the notes that are not playing.
void BM_callback_many_notes(benchmark::State& state) {
  constexpr size_t FRAMES = 256;
  constexpr float RATE = 48000;
  const size_t count = static_cast<size_t>(state.range(0));
  Project song = one_clip_of_notes(count - 8, 16, 4000, 0.25, RATE);
  std::vector<Note>& notes = *song.tracks[0].clips[0].notes();
  for (size_t i = 0; i < 8; ++i) notes.push_back({2.0 * static_cast<double>(i), 0.25, 0.8f, static_cast<uint8_t>(60 + i)});
  EngineShared engine;
  AnalyzerBuffer analyzer;
  publish_project(engine, song);
  engine.loop_samples = std::pair<uint64_t, uint64_t>{0, beats_to_frames(16, song.bpm, RATE)};
  engine.playing = true;
  std::vector<float> out(2 * FRAMES);
  engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);

  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine_audio_callback(engine, analyzer, out.data(), out.size(), 2);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["us_per_block"] = seconds * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_callback_many_notes)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The mixdown of one track whose clip holds N notes (the first argument) of 0.05 beats over
// 3,000 beats at 120 BPM (25 minutes), on one worker or one per core (the second argument, 0).
void BM_mixdown_many_notes(benchmark::State& state) {
  const Project song = one_clip_of_notes(static_cast<size_t>(state.range(0)), 0, 3000, 0.05, 48000);
  const size_t workers = static_cast<size_t>(state.range(1));
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Result<std::vector<float>> mix = render_mixdown(song, workers);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(mix);
  }
  state.counters["s_per_mixdown"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_mixdown_many_notes)
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
