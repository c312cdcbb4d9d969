// Kills a process that saves over and over at random moments; after every kill the folder
// must hold a complete save (the one before or the one being written), never a broken file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "audio_io/wav_reader.h"
#include "model/demo_project.h"
#include "project_io/favourites.h"
#include "project_io/project_file.h"
#include "support/temp_dir.h"

namespace quivertane {
namespace {

constexpr size_t CLIP_SAMPLES = 48000;

// Save number k: its number in a track name and the tempo, and k in every sample of its clips.
Project version(uint64_t k) {
  Project p = demo_project(48000);
  p.tracks[0].name = "v" + std::to_string(k);
  p.bpm = 40 + static_cast<double>(k % 200);
  Track audio = new_track("Audio", AUDIO_TRACK, p.tracks.size());
  for (int c = 0; c < 3; ++c)
    audio.clips.push_back(make_audio_clip("Take", 4.0 * c, make_audio_buffer(AudioSamples(CLIP_SAMPLES, static_cast<float>(k)))));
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

// The save number a folder holds, after checking that every file is one whole save.
uint64_t check_folder(const test::TempDir& dir) {
  auto opened = read_project_file(dir / "song.quivra", 48000);
  EXPECT_TRUE(opened.ok()) << opened.error();
  if (!opened.ok()) return 0;
  const uint64_t k = std::stoull(opened->tracks.at(0).name.substr(1));
  EXPECT_EQ(test::read_text(dir / "song.quivra"), build_project_text(version(k), "song"));
  // Each clip file is complete: every sample of one save, none missing.
  for (const Clip& c : opened->tracks.at(3).clips) {
    const AudioSamples& s = **c.audio();
    EXPECT_EQ(s.size(), CLIP_SAMPLES);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [&](float x) { return x == s[0]; }));
    // The project file is renamed last, so its clips are of its own save or the next one.
    EXPECT_TRUE(s[0] == static_cast<float>(k) || s[0] == static_cast<float>(k + 1)) << s[0] << " vs " << k;
  }
  const std::string favs = test::read_text(dir / ".quivertane_favorites");
  const FavouriteSet set = parse_favourites(favs);
  EXPECT_EQ(set.size(), 4u) << favs;
  for (const std::string& name : set) {
    if (name[0] == 'v') {
      EXPECT_EQ(favs, favourites_text(favourites_version(std::stoull(name.substr(1)))));
    }
  }
  return k;
}

TEST(SaveCrashSafety, KilledSavesLeaveAWholeSave) {
  test::TempDir dir("crash");
  ::setenv("HOME", dir.path.c_str(), 1);
  const auto file = dir / "song.quivra";
  ASSERT_TRUE(save_project_files(version(0), file).ok());
  save_favourites(favourites_version(0));

  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> delay_us(0, 60000);
  uint64_t last = 0;
  for (int round = 0; round < 100; ++round) {
    const uint64_t first = last + 1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(file, first);
    ::usleep(static_cast<useconds_t>(delay_us(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const uint64_t k = check_folder(dir);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "after round " << round;
    EXPECT_GE(k, last);  // never older than the last whole save
    last = k;
  }
  EXPECT_GT(last, 0u);  // some saves completed between kills
}

}  // namespace
}  // namespace quivertane
