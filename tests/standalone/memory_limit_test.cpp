// Hostile WAV files opened and imported under a memory limit: refused with a status text, the
// song as it was, and the program still running. Each case runs in a child process whose
// address space is limited to what it uses already plus 256 MB.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "audio_io/wav_reader.h"
#include "files/audio_actions.h"
#include "files/project_actions.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/wav_bytes.h"

namespace quivertane {
namespace {

constexpr size_t EXTRA_BYTES = size_t{256} << 20;

// The address space in use now (VmSize), in bytes.
size_t address_space() {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t kb = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kb) break;
  return kb * 1024;
}

// Runs `body` in a child under the limit; it must end normally and without failures.
void under_memory_limit(const std::function<void()>& body) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlim_t limit = address_space() + EXTRA_BYTES;
    const rlimit lim{limit, limit};
    if (::setrlimit(RLIMIT_AS, &lim) != 0) ::_exit(2);
    body();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A 40 KB file of 20,000 16-bit samples whose header claims `rate` Hz.
void write_low_rate_wav(const std::filesystem::path& path, uint32_t rate) {
  test::WavFields f;
  f.rate = rate;
  const std::vector<uint8_t> bytes = test::wav_bytes(f, std::vector<uint8_t>(40000, 0x11));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void write_project_naming(const std::filesystem::path& project, const std::string& clip, int times) {
  std::string text = "QUIVERTANE\t1\ntrack\taudio\t0\t1\t0\t0\t0\tA\n";
  for (int i = 0; i < times; ++i) text += "clip\taudio\t0\t" + clip + "\tA\n";
  test::write_text(project, text);
}

TEST(MemoryLimit, HostileWavFilesAreRefusedAndTheSongStays) {
  test::TempDir dir("memlimit");
  // At 1 Hz the 20,000 samples are 882 million at 44.1 kHz (3.5 GB): past the budget.
  write_low_rate_wav(dir / "hostile.wav", 1);
  write_project_naming(dir / "hostile.quivra", "hostile.wav", 3);
  // At 5 Hz they are 176 million (706 MB): within the budget, but not within the limit.
  write_low_rate_wav(dir / "large.wav", 5);
  write_project_naming(dir / "large.quivra", "large.wav", 1);

  const std::string too_much = too_much_audio_text(DECODE_BUDGET_SAMPLES, 44100);
  const struct {
    const char* file;
    bool as_project;
    std::string status;
  } cases[] = {
      {"hostile.quivra", true, "Could not open project: " + too_much},
      {"hostile.wav", false, "Could not import: " + too_much},
      {"large.quivra", true, "Could not open project: Not enough memory"},
      {"large.wav", false, "Could not import: Not enough memory"},
  };
  for (const auto& c : cases) {
    under_memory_limit([&] {
      auto app = test::make_test_app(44100.0f);
      GuiContext ctx;
      const Project before = app->project;
      if (c.as_project) {
        open_project_file(*app, ctx, dir / c.file);
      } else {
        import_audio_file(*app, dir / c.file);
      }
      EXPECT_EQ(app->status, c.status) << c.file;
      EXPECT_EQ(app->project, before) << c.file;
      EXPECT_TRUE(app->undo_stack.empty()) << c.file;
      // The program goes on: the song can still be edited and saved.
      app->project.bpm = 90;
      save_project_to(*app, ctx, dir / "after.quivra");
      EXPECT_EQ(app->status, "Saved " + (dir / "after.quivra").string()) << c.file;
    });
  }
}

}  // namespace
}  // namespace quivertane
