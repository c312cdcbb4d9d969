#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "audio_io/wav_reader.h"
#include "audio_io/wav_writer.h"
#include "big_project.h"
#include "time_each.h"
#include "project_io/project_file.h"
#include "support/temp_dir.h"
#include "support/wav_bytes.h"

namespace quivertane {
namespace {

// The shared large song without its audio track: 100,000 notes and 10,000 automation points.
Project notes_project() {
  Project p = big_project();
  p.tracks.pop_back();
  return p;
}

// The whole save: text, temporary file, flush to disk, rename.
void BM_project_save_100k(benchmark::State& state) {
  const Project p = notes_project();
  test::TempDir dir("bench-save");
  time_each(state, [&] {
    Status s = save_project_files(p, dir / "big.quivra");
    benchmark::DoNotOptimize(s);
  });
}
BENCHMARK(BM_project_save_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

// Read, UTF-8 check and parse of the same file.
void BM_project_open_100k(benchmark::State& state) {
  const Project p = notes_project();
  test::TempDir dir("bench-open");
  if (!save_project_files(p, dir / "big.quivra").ok()) state.SkipWithError("save failed");
  time_each(state, [&] {
    auto r = read_project_file(dir / "big.quivra", 44100);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_project_open_100k)->UseRealTime()->Unit(benchmark::kMillisecond);

// Ten minutes of 48 kHz 24-bit stereo read at 44.1 kHz: decode, mix to mono, resample.
void BM_wav_read_10min(benchmark::State& state) {
  test::TempDir dir("bench-wav");
  const size_t frames = 10 * 60 * 48000;
  std::vector<uint8_t> data(frames * 6);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  test::WavFields f;
  f.channels = 2;
  f.rate = 48000;
  f.bits = 24;
  const auto bytes = test::wav_bytes(f, data);
  {
    std::ofstream out(dir / "long.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  time_each(state, [&] {
    auto r = load_wav_mono(dir / "long.wav", 44100);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_wav_read_10min)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quivertane
