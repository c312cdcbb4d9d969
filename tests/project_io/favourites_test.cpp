#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <iterator>

#include "project_io/favourites.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Points HOME at a fresh folder for one test and restores the environment afterwards.
struct HomeFixture : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("favs-" + std::to_string(::getpid()));
  std::string old_home;
  bool had_home = false;
  void SetUp() override {
    fs::create_directories(dir);
    if (const char* h = std::getenv("HOME")) {
      had_home = true;
      old_home = h;
    }
    ::setenv("HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    if (had_home) ::setenv("HOME", old_home.c_str(), 1); else ::unsetenv("HOME");
    fs::remove_all(dir);
  }
};

TEST(Favourites, ParseTrimsAndCollapses) {
  const FavouriteSet got = parse_favourites("  Synth Bass\r\n\r\n808 Kit\nSynth Bass \n\xC2\xA0grand piano\t\nNo Such");
  EXPECT_EQ(got, (FavouriteSet{"Synth Bass", "808 Kit", "grand piano", "No Such"}));
  EXPECT_TRUE(parse_favourites("Grand Piano\n\xFF\n").empty());  // not UTF-8
  EXPECT_TRUE(parse_favourites("").empty());
}

TEST(Favourites, TextIsSortedByBytes) {
  EXPECT_EQ(favourites_text({"Synth Bass", "Grand Piano", "808 Kit", "Bell", "Acid Bass", "acid"}),
            "808 Kit\nAcid Bass\nBell\nGrand Piano\nSynth Bass\nacid");
  EXPECT_EQ(favourites_text({"Pad", "Pad 2"}), "Pad\nPad 2");
  EXPECT_EQ(favourites_text({}), "");
}

TEST_F(HomeFixture, SaveAndLoad) {
  {
    std::ofstream(dir / ".quivertane_favorites") << "Synth Bass\r\n  Grand Piano \n\nSynth Bass\n";
  }
  FavouriteSet favs = load_favourites();
  EXPECT_EQ(favs, (FavouriteSet{"Synth Bass", "Grand Piano"}));
  favs.insert("808 Kit");
  save_favourites(favs);
  EXPECT_EQ(slurp(dir / ".quivertane_favorites"), "808 Kit\nGrand Piano\nSynth Bass");
  // A replaced file keeps its permissions.
  fs::permissions(dir / ".quivertane_favorites", fs::perms::owner_read | fs::perms::owner_write);
  save_favourites({});
  EXPECT_EQ(fs::status(dir / ".quivertane_favorites").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::exists(dir / ".quivertane_favorites"));
  EXPECT_EQ(fs::file_size(dir / ".quivertane_favorites"), 0u);
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A pipe, a folder or a link to a device under the file's name, or a file past the bound: no
// favourites, at once; a save leaves the name as it was and writes nothing through it.
TEST_F(HomeFixture, AnythingButABoundedRegularFileIsNoFavouritesAndIsNotReplaced) {
  const fs::path file = dir / ".quivertane_favorites";
  // Names that would make a set if the file were read whole.
  auto names = [](uint64_t bytes) {
    std::string text;
    while (text.size() + 5 <= bytes) text += "Bell\n";
    text.resize(bytes, '\n');
    return text;
  };
  struct Case { const char* name; std::function<void()> make; fs::file_type type; };
  const Case cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"folder", [&] { fs::create_directory(file); }, fs::file_type::directory},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, fs::file_type::symlink},
      {"one byte past the bound", [&] { std::ofstream(file, std::ios::binary) << names(FAVOURITES_MAX_BYTES + 1); },
       fs::file_type::regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    c.make();
    // A reader held open on a pipe: what a save wrote through it would wait there.
    const int reader = c.type == fs::file_type::fifo ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    auto loaded = std::async(std::launch::async, load_favourites);
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "loading blocked";
      ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked open of the pipe return
    }
    EXPECT_TRUE(loaded.get().empty());
    if (c.type == fs::file_type::regular) continue;  // a regular file is replaced as usual
    save_favourites({"Bell"});
    EXPECT_EQ(fs::symlink_status(file).type(), c.type);
    if (c.type == fs::file_type::symlink) {
      EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
    }
    if (c.type == fs::file_type::directory) {
      EXPECT_TRUE(fs::is_empty(file));
    }
    if (reader >= 0) {
      char byte;
      EXPECT_LE(::read(reader, &byte, 1), 0);
      ::close(reader);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file left";
  }
  // At the bound itself the file is read.
  fs::remove_all(file);
  std::ofstream(file, std::ios::binary) << names(FAVOURITES_MAX_BYTES);
  EXPECT_EQ(load_favourites(), FavouriteSet{"Bell"});
}

TEST_F(HomeFixture, FolderRules) {
  // HOME empty: the current folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  ::setenv("HOME", "", 1);
  save_favourites({"Bell"});
  EXPECT_EQ(slurp(dir / ".quivertane_favorites"), "Bell");
  EXPECT_EQ(load_favourites(), FavouriteSet{"Bell"});
  fs::current_path(cwd);
  // Neither variable: nothing is read or written.
  const char* up = std::getenv("USERPROFILE");
  const std::string old_up = up ? up : "";
  ::unsetenv("HOME");
  ::unsetenv("USERPROFILE");
  EXPECT_FALSE(favourites_path().has_value());
  EXPECT_TRUE(load_favourites().empty());
  ::setenv("USERPROFILE", dir.c_str(), 1);
  EXPECT_EQ(*favourites_path(), dir / ".quivertane_favorites");
  if (up) ::setenv("USERPROFILE", old_up.c_str(), 1); else ::unsetenv("USERPROFILE");
  // A folder that does not exist: the save is silently dropped.
  ::setenv("HOME", (dir / "missing").c_str(), 1);
  save_favourites({"Bell"});
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace quivertane
