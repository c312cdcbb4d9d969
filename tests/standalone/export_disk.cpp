// The exports on a small file system of their own (tests/scripts/70-export-full-disk.sh mounts
// it and names it in QUIVERTANE_EXPORT_DISK): a mixdown, the stems and a MIDI file into a disk
// that fills where earlier exports lie, and a mixdown exported over and over for the stage to
// kill. Outside that stage the tests have no folder to work in and fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "files/audio_actions.h"
#include "files/midi_actions.h"
#include "platform/fake_file_dialog.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;

fs::path env_folder(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    ADD_FAILURE() << name << " is not set: run this through tests/scripts/70-export-full-disk.sh";
    return {};
  }
  return v;
}

// The demo song short (every clip cut to two beats, at 240 BPM) or long (at 50 BPM).
Project song(bool long_song) {
  Project p = test::make_test_app()->project;
  p.bpm = long_song ? 50 : 240;
  if (!long_song)
    for (Track& t : p.tracks)
      for (Clip& c : t.clips) c.length = 2;
  return p;
}

struct Exports {
  std::unique_ptr<AppState> app = test::make_test_app();
  FakeFileDialogs& dialogs() { return static_cast<FakeFileDialogs&>(*app->file_dialogs); }
  std::string mixdown(const fs::path& to, bool long_song) {
    app->project = song(long_song);
    dialogs().push_path(to);
    export_mixdown(*app);
    return app->status;
  }
  std::string stems(const fs::path& to, bool long_song) {
    app->project = song(long_song);
    dialogs().push_path(to);
    export_stems(*app);
    return app->status;
  }
  std::string midi(const fs::path& to) {
    dialogs().push_path(to);
    export_midi(*app);
    return app->status;
  }
};

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    out[e.path().filename().string()] = test::read_text(e.path());
  return out;
}

// Fills the file system of `file` to the last byte; returns how much it took.
uintmax_t fill_up(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  static const std::string block(4096, 'x');
  uintmax_t total = 0;
  for (size_t n = block.size(); n > 0;) {
    const ssize_t w = ::write(fd, block.data(), n);
    if (w > 0) {
      total += static_cast<uintmax_t>(w);
    } else if (w < 0 && errno == ENOSPC) {
      n /= 2;  // the last pages, then the last bytes
    } else if (w < 0 && errno != EINTR) {
      ADD_FAILURE() << "filling the disk: " << std::strerror(errno);
      break;
    }
  }
  ::close(fd);
  return total;
}

TEST(ExportStage, AFullDiskLeavesTheEarlierExports) {
  const fs::path disk = env_folder("QUIVERTANE_EXPORT_DISK");
  ASSERT_FALSE(disk.empty());
  const fs::path songs = disk / "songs";
  fs::create_directories(songs);
  Exports x;
  ASSERT_EQ(x.mixdown(songs / "mix.wav", false), "Exported mixdown to " + (songs / "mix.wav").string());
  ASSERT_EQ(x.midi(songs / "song.mid"), "Exported MIDI to " + (songs / "song.mid").string());
  ASSERT_EQ(x.stems(songs, false), "Exported 3 stems to " + songs.string());
  const auto earlier = contents(songs);
  ASSERT_EQ(earlier.size(), 5u);
  // The long song's mixdown is more than the disk can take beside the earlier exports.
  const fs::space_info space = fs::space(disk);
  std::printf("disk %ju bytes, %ju free beside the earlier exports (mixdown %zu bytes)\n", space.capacity,
              space.available, earlier.at("mix.wav").size());

  EXPECT_EQ(x.mixdown(songs / "mix.wav", true), "Export failed: No space left on device");
  EXPECT_EQ(contents(songs), earlier);
  EXPECT_EQ(x.stems(songs, true), "Stem export failed: No space left on device");
  EXPECT_EQ(contents(songs), earlier);
  // Into a file that was not there: none is left, not even an empty one.
  EXPECT_EQ(x.mixdown(songs / "new.wav", true), "Export failed: No space left on device");
  EXPECT_EQ(contents(songs), earlier);

  // A MIDI file is small: the disk is filled to the last byte first, outside the folder.
  const uintmax_t filled = fill_up(disk / "filler");
  std::printf("filled the last %ju bytes\n", filled);
  x.app->project = song(true);
  EXPECT_EQ(x.midi(songs / "song.mid"), "MIDI export failed: No space left on device");
  EXPECT_EQ(x.midi(songs / "new.mid"), "MIDI export failed: No space left on device");
  EXPECT_EQ(contents(songs), earlier);
  fs::remove(disk / "filler");
}

// The references the stage compares a killed export's file with: the short and the long
// song's mixdown, each exported whole.
TEST(ExportStage, References) {
  const fs::path out = env_folder("QUIVERTANE_EXPORT_OUT");
  ASSERT_FALSE(out.empty());
  Exports x;
  ASSERT_EQ(x.mixdown(out / "short.wav", false), "Exported mixdown to " + (out / "short.wav").string());
  ASSERT_EQ(x.mixdown(out / "long.wav", true), "Exported mixdown to " + (out / "long.wav").string());
}

// Exports the long and the short song in turn to mix.wav until it is killed (the stage
// starts it with --gtest_also_run_disabled_tests).
TEST(ExportStage, DISABLED_ExportsUntilKilled) {
  const fs::path disk = env_folder("QUIVERTANE_EXPORT_DISK");
  ASSERT_FALSE(disk.empty());
  Exports x;
  for (bool long_song = true;; long_song = !long_song) {
    std::printf("exporting the %s song\n", long_song ? "long" : "short");
    std::fflush(stdout);
    ASSERT_EQ(x.mixdown(disk / "mix.wav", long_song), "Exported mixdown to " + (disk / "mix.wav").string());
  }
}

// One export that finishes: the earlier file before the kills, and the one after them.
TEST(ExportStage, ExportOnce) {
  const fs::path disk = env_folder("QUIVERTANE_EXPORT_DISK");
  ASSERT_FALSE(disk.empty());
  Exports x;
  ASSERT_EQ(x.mixdown(disk / "mix.wav", false), "Exported mixdown to " + (disk / "mix.wav").string());
}

}  // namespace
}  // namespace quivertane
