/*
 * Checks the write-then-rename helpers: replace_file and write_file_atomically either put the
 * whole new content under the name or leave the old file as it was, with no temporary file left
 * behind. Writes through symbolic links replace the file the links finally name and keep the links
 * themselves. An export first removes temporaries that a killed export of the same target left.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <new>
#include <set>

#include "project_io/atomic_file.h"
#include "support/temp_dir.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_text;
using test::TempDir;
using test::write_text;

// A writer that puts some bytes down and then fails as a full disk does.
Status half_then_full(int fd) {
  // The write succeeds part way and then an error is returned, so the temporary file already holds
  // bytes when the failure comes.
  if (Status s = write_all_fd(fd, "half of the new"); !s) return s;
  return Error{"No space left on device"};
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
  TempDir dir("replace");
  write_text(dir / "mix.wav", "the last good one");
  // The writer's own error text comes back unchanged, not a generic save error.
  const Status failed = replace_file(dir / "mix.wav", half_then_full);
  EXPECT_EQ(failed.error(), "No space left on device");
  // A writer that throws passes the exception on, and the checks below show the temporary file was
  // still removed.
  EXPECT_THROW((void)replace_file(dir / "mix.wav",
                                  [](int fd) -> Status {
                                    (void)write_all_fd(fd, "partial");
                                    throw std::bad_alloc();
                                  }),
               std::bad_alloc);
  EXPECT_EQ(read_text(dir / "mix.wav"), "the last good one");
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"mix.wav"});
  // With no earlier file, a failure leaves no file at all (not an empty one).
  EXPECT_FALSE(replace_file(dir / "new.wav", half_then_full).ok());
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"mix.wav"});
  // After both failures, an ordinary write to the same name still goes through.
  ASSERT_TRUE(write_file_atomically(dir / "mix.wav", "new").ok());
  EXPECT_EQ(read_text(dir / "mix.wav"), "new");
}

TEST(ReplaceFile, ThroughLinksTheNamedFileIsReplacedAndTheLinksStay) {
  TempDir dir("links");
  fs::create_directories(dir / "songs");
  fs::create_directories(dir / "desk");
  write_text(dir / "songs" / "mix.wav", "old");
  // The relative target is resolved against the link's own folder, not the current folder.
  fs::create_symlink("../songs/mix.wav", dir / "desk" / "relative.wav");
  fs::create_symlink(dir / "desk" / "relative.wav", dir / "desk" / "chain.wav");
  // The link names a file that does not exist yet; a write through it creates that file.
  fs::create_symlink(dir / "songs" / "not-yet.wav", dir / "desk" / "dangling.wav");
  // Two links that name each other, so resolving either never ends.
  fs::create_symlink("loop-b", dir / "desk" / "loop-a");
  fs::create_symlink("loop-a", dir / "desk" / "loop-b");

  // A plain file resolves to its own path.
  EXPECT_EQ(*file_a_link_names(dir / "songs" / "mix.wav"), dir / "songs" / "mix.wav");
  // The chain is followed to its last link, whose relative target is joined to that link's folder
  // without collapsing the "..".
  EXPECT_EQ(*file_a_link_names(dir / "desk" / "chain.wav"), dir / "desk" / "../songs/mix.wav");
  ASSERT_TRUE(write_file_atomically(dir / "desk" / "chain.wav", "new").ok());
  EXPECT_EQ(read_text(dir / "songs" / "mix.wav"), "new");
  // The dangling link's target is created, and the link stays a link.
  ASSERT_TRUE(write_export_file(dir / "desk" / "dangling.wav", [](int fd) { return write_all_fd(fd, "made"); }).ok());
  EXPECT_EQ(read_text(dir / "songs" / "not-yet.wav"), "made");
  for (const char* link : {"relative.wav", "chain.wav", "dangling.wav", "loop-a"})
    EXPECT_TRUE(fs::is_symlink(dir / "desk" / link)) << link;
  // The loop fails with the system's text for too many links, and nothing is written.
  EXPECT_EQ(write_file_atomically(dir / "desk" / "loop-a", "x").error(), "Too many levels of symbolic links");
  // The temporary files went into the named file's folder and left with the renames.
  EXPECT_EQ(names_in(dir / "songs"), (std::set<std::string>{"mix.wav", "not-yet.wav"}));
  EXPECT_EQ(names_in(dir / "desk"), (std::set<std::string>{"relative.wav", "chain.wav", "dangling.wav", "loop-a", "loop-b"}));
}

TEST(ReplaceFile, AnExportRemovesWhatAKilledExportOfTheSameFileLeft) {
  TempDir dir("export-stale");
  // A stale temporary is a dot, the target's name, twelve hex digits and ".tmp"; only those for
  // the target being written are removed.
  write_text(dir / ".mix.wav.0123456789ab.tmp", "killed");
  write_text(dir / ".other.wav.0123456789ab.tmp", "not ours");
  ASSERT_TRUE(write_export_file(dir / "mix.wav", [](int fd) { return write_all_fd(fd, "whole"); }).ok());
  EXPECT_EQ(read_text(dir / "mix.wav"), "whole");
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"mix.wav", ".other.wav.0123456789ab.tmp"}));
}

}  // namespace
}  // namespace quivertane
