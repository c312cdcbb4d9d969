// The mixdown export of a 30-minute song through the real command, into a file: how much memory
// it takes above the idle program. The song is the demo with one more clip at its end, so it
// renders quickly while its length is the longest a mixdown takes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "files/audio_actions.h"
#include "platform/fake_file_dialog.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long status_kb(const std::string& field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Resets the peak resident size to the current one.
bool reset_peak() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
  return static_cast<bool>(f.flush());
}

void BM_export_memory(benchmark::State& state) {
  auto app = test::make_test_app();
  // 100 bpm: beat 2995 ends at 1797 s, and the tail makes 30 minutes.
  Clip last = app->project.tracks[0].clips[0];
  last.start = 2995.0 - last.length;
  app->project.tracks[0].clips.push_back(last);
  test::TempDir dir("bench-export");
  auto& dialogs = static_cast<FakeFileDialogs&>(*app->file_dialogs);
  double peak_mb = 0;
  for (auto _ : state) {
    dialogs.push_path(dir / "song.wav");
    if (!reset_peak()) {
      state.SkipWithError("the peak resident size cannot be reset here");
      return;
    }
    const long idle = status_kb("VmRSS");
    export_mixdown(*app);
    const long peak = status_kb("VmHWM");
    if (app->status.rfind("Exported mixdown", 0) != 0) {
      state.SkipWithError(app->status.c_str());
      return;
    }
    peak_mb = static_cast<double>(peak - idle) / 1024.0;
  }
  state.counters["peak_mb_over_idle"] = peak_mb;
}
BENCHMARK(BM_export_memory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quivertane
