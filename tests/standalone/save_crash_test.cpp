// Kills a process that saves, at random moments and at each rename of a save in turn. After
// every kill the folder must open as one whole save, the one finished last or the one being
// written, compared track by track and sample by sample; and the next save must leave nothing
// but the project's own file names. Also saves where the file system has no hard links.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

#include "model/demo_project.h"
#include "project_io/favourites.h"
#include "project_io/project_file.h"
#include "support/project_equality.h"
#include "support/temp_dir.h"

namespace {

// Every rename the program makes comes through here, so that a child can die at the n-th one.
long g_renames = 0;
long g_die_before = -1;  // dies just before this rename (counted from 0)
long g_die_after = -1;   // dies just after it
bool g_no_links = false;  // link() fails as on a file system without hard links

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using Real = int (*)(const char*, const char*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
  const long n = g_renames++;
  if (n == g_die_before) ::raise(SIGKILL);
  const int r = real(from, to);
  if (n == g_die_after) ::raise(SIGKILL);
  return r;
}

extern "C" int link(const char* from, const char* to) {
  using Real = int (*)(const char*, const char*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "link"));
  if (g_no_links) {
    errno = EPERM;
    return -1;
  }
  return real(from, to);
}

namespace quivertane {
namespace {

constexpr size_t CLIP_SAMPLES = 48000;

// One to three audio clips: between saves clips come and go, and their numbers shift.
size_t clip_count(uint64_t k) { return 1 + k % 3; }

// Save number k: k in a track name and the tempo, and in every sample of its clips, each
// clip with a value of its own.
Project version(uint64_t k) {
  Project p = demo_project(48000);
  p.tracks[0].name = "v" + std::to_string(k);
  p.bpm = 40 + static_cast<double>(k % 200);
  Track audio = new_track("Audio", AUDIO_TRACK, p.tracks.size());
  for (size_t c = 0; c < clip_count(k); ++c)
    audio.clips.push_back(make_audio_clip("Take " + std::to_string(c), 4.0 * static_cast<double>(c),
                                          make_audio_buffer(AudioSamples(CLIP_SAMPLES, static_cast<float>(k * 4 + c)))));
  p.tracks.push_back(audio);
  return p;
}

FavouriteSet favourites_version(uint64_t k) {
  return {"v" + std::to_string(k), "Grand Piano", "Synth Bass", std::string(200, 'x')};
}

// Saves versions first, first + 1, ... until killed.
[[noreturn]] void save_forever(const std::filesystem::path& file, uint64_t first) {
  for (uint64_t k = first;; ++k) {
    (void)save_project_files(version(k), file);
    save_favourites(favourites_version(k));
  }
}

// The number of the save the folder holds, after checking that it is that save, whole.
uint64_t open_whole_save(const test::TempDir& dir) {
  auto opened = read_project_file(dir / "song.quivra", 48000);
  EXPECT_TRUE(opened.ok()) << opened.error();
  if (!opened.ok()) return 0;
  const uint64_t k = std::stoull(opened->tracks.at(0).name.substr(1));
  EXPECT_TRUE(test::projects_equal(*opened, version(k))) << "save " << k;
  return k;
}

void expect_whole_favourites(const test::TempDir& dir) {
  const std::string favs = test::read_text(dir / ".quivertane_favorites");
  const FavouriteSet set = parse_favourites(favs);
  EXPECT_EQ(set.size(), 4u) << favs;
  for (const std::string& name : set)
    if (name[0] == 'v') {
      EXPECT_EQ(favs, favourites_text(favourites_version(std::stoull(name.substr(1)))));
    }
}

// Nothing but the project file and numbered clip files (the favourites file aside).
void expect_only_own_names(const test::TempDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    if (name.find("quivertane_favorites") != std::string::npos) continue;
    const bool own = name == "song.quivra" || name == "song.audio0.wav" || name == "song.audio1.wav" ||
                     name == "song.audio2.wav";
    EXPECT_TRUE(own) << name;
  }
}

// Forks a child that runs `body`; the child must die of SIGKILL.
template <class Body>
void run_until_killed(Body body, int delay_us = -1) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    ::_exit(0);
  }
  if (delay_us >= 0) {
    ::usleep(static_cast<useconds_t>(delay_us));
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed: " << status;
}

TEST(SaveCrashSafety, RandomKillsLeaveAWholeSave) {
  test::TempDir dir("crash");
  ::setenv("HOME", dir.path.c_str(), 1);
  const auto file = dir / "song.quivra";
  ASSERT_TRUE(save_project_files(version(0), file).ok());
  save_favourites(favourites_version(0));

  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> delay_us(0, 60000);
  uint64_t last = 0;
  int completed = 0;  // rounds in which the child finished at least one save
  for (int round = 0; round < 200; ++round) {
    run_until_killed([&] { save_forever(file, last + 1); }, delay_us(rng));
    const uint64_t k = open_whole_save(dir);
    expect_whole_favourites(dir);
    EXPECT_GE(k, last);  // never older than the last whole save
    completed += k > last;
    // The next save leaves only the project's own files.
    ASSERT_TRUE(save_project_files(version(k + 1), file).ok());
    expect_only_own_names(dir);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "after round " << round;
    last = k + 1;
  }
  EXPECT_GT(completed, 0);  // kills also came between finished saves, not only inside the first
}

TEST(SaveCrashSafety, AKillAtEachRenameLeavesTheOldOrTheNewSave) {
  test::TempDir dir("renames");
  const auto file = dir / "song.quivra";
  // Versions 1 to 3 follow saves of one, two and three clips with two, three and one.
  for (uint64_t k = 1; k <= 3; ++k) {
    const long renames = static_cast<long>(clip_count(k)) + 2;  // switch, each clip's name, final
    for (long point = 0; point <= renames; ++point) {
      ASSERT_TRUE(save_project_files(version(k - 1), file).ok());
      run_until_killed([&] {
        g_renames = 0;
        if (point < renames) {
          g_die_before = point;
        } else {
          g_die_after = renames - 1;
        }
        (void)save_project_files(version(k), file);
      });
      // Only the first rename switches from the old save to the new one.
      EXPECT_EQ(open_whole_save(dir), point == 0 ? k - 1 : k) << "killed at rename " << point << " of save " << k;
      ASSERT_TRUE(save_project_files(version(k), file).ok());
      expect_only_own_names(dir);
      EXPECT_EQ(open_whole_save(dir), k);
      ASSERT_FALSE(::testing::Test::HasFailure()) << "killed at rename " << point << " of save " << k;
    }
  }
}

TEST(SaveCrashSafety, WithoutHardLinksTheClipFilesAreCopied) {
  test::TempDir dir("nolinks");
  g_no_links = true;
  for (uint64_t k = 0; k < 3; ++k) {
    ASSERT_TRUE(save_project_files(version(k), dir / "song.quivra").ok());
    EXPECT_EQ(open_whole_save(dir), k);
    expect_only_own_names(dir);
  }
  g_no_links = false;
}

}  // namespace
}  // namespace quivertane
