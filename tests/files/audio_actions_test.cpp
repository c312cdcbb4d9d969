/*
 * Tests the commands that import WAV audio and export a mixdown, one stem per track, or a MIDI
 * file, each run against a test app whose file dialog is a fake that hands back paths queued with
 * push_path and records every request it gets. Each test gets a fresh app and temporary folder
 * from the FileCommands fixture. Checks cover the project after the command, the status line,
 * undo, the engine's published copy and the exact bytes written. A failed import, a failed render
 * or a failed write must leave the project and any file already at the chosen path as they were,
 * and exports through a symlink must replace the linked file while keeping the link.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <set>

#include "audio_io/wav_reader.h"
#include "audio_io/wav_writer.h"
#include "edit/undo.h"
#include "engine/mixdown.h"
#include "files/audio_actions.h"
#include "files/midi_actions.h"
#include "platform/fake_file_dialog.h"
#include "project_io/midi_export.h"
#include "support/signal_measure.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_text;
using test::TempDir;

struct FileCommands : ::testing::Test {
  std::unique_ptr<AppState> app = test::make_test_app();
  TempDir dir{"files"};
  FakeFileDialogs& dialogs() { return static_cast<FakeFileDialogs&>(*app->file_dialogs); }
  // The four default values come back from import as two samples, each 0.5 turned into 16383/32768
  // by the round trip through the file.
  fs::path make_wav(const std::string& name, std::vector<float> frames = {0.5f, 0.5f, -0.5f, -0.5f}) {
    EXPECT_TRUE(write_wav(dir / name, frames, 44100).ok());
    return dir / name;
  }
};

TEST_F(FileCommands, ImportAddsAnAudioTrackAtThePlayheadBeat) {
  // The clip starts at beat 5, the whole beat below the playhead.
  app->playhead = 5.7;
  dialogs().push_path(make_wav("kick.wav"));
  import_audio_dialog(*app);
  EXPECT_EQ(dialogs().requests()[0].kind, "open");
  EXPECT_EQ(dialogs().requests()[0].filter.name, "WAV audio");
  EXPECT_EQ(dialogs().requests()[0].filter.extension, "wav");
  ASSERT_EQ(app->project.tracks.size(), 4u);
  const Track& t = app->project.tracks[3];
  EXPECT_EQ(t.name, "kick");
  EXPECT_TRUE(t.is_audio());
  // The test app starts with three tracks, so the new one is index 3, and its colour index equals
  // that index.
  EXPECT_EQ(t.color_index, 3u);
  EXPECT_EQ(t.volume, 0.8f);
  ASSERT_EQ(t.clips.size(), 1u);
  EXPECT_EQ(t.clips[0].name, "kick");
  EXPECT_EQ(t.clips[0].start, 5);
  EXPECT_EQ(t.clips[0].length, 0);
  EXPECT_EQ(**t.clips[0].audio(), (std::vector<float>{16383.0f / 32768, -16383.0f / 32768}));
  EXPECT_EQ(app->current_track, 3u);
  EXPECT_EQ(app->status, "Imported kick");
  // The engine's published project already holds the new track, so import publishes as well as
  // editing.
  EXPECT_EQ(app->audio_output.engine->project->tracks.size(), 4u);
  undo(*app);
  EXPECT_EQ(app->project.tracks.size(), 3u);

  // The name is the file name without its last extension: a name that is only ".wav" stays whole,
  // inner dots are kept, and an empty file name falls back to "Audio".
  EXPECT_EQ(import_name("/a/.wav"), ".wav");
  EXPECT_EQ(import_name("/a/take.1.wav"), "take.1");
  EXPECT_EQ(import_name("/a/noext"), "noext");
  EXPECT_EQ(import_name("/a/"), "Audio");
}

TEST_F(FileCommands, FailedImportChangesNothing) {
  test::write_text(dir / "notes.txt", "hello");
  const Project before = app->project;
  import_audio_file(*app, dir / "notes.txt");
  EXPECT_EQ(app->status, "Could not import: Ill-formed WAVE file: no RIFF tag found");
  EXPECT_EQ(app->project, before);
  EXPECT_TRUE(app->undo_stack.empty());
  // The ninth track wraps to colour 0.
  for (int i = 0; i < 6; ++i) import_audio_file(*app, make_wav("t.wav"));
  // The three starting tracks plus six imports give nine tracks; the ninth, index 8, takes colour
  // 8 % 8 = 0.
  EXPECT_EQ(app->project.tracks.back().color_index, 0u);
}

TEST_F(FileCommands, MixdownExport) {
  Project empty = app->project;
  empty.tracks.clear();
  std::swap(app->project, empty);
  // With no tracks, neither export opens a dialog.
  export_mixdown(*app);
  export_stems(*app);
  EXPECT_EQ(app->status, "Nothing to export yet");
  EXPECT_TRUE(dialogs().requests().empty());
  std::swap(app->project, empty);

  // With no queued path the fake dialog reports a cancel, but the request is still recorded.
  export_mixdown(*app);  // cancelled
  ASSERT_EQ(dialogs().requests().size(), 1u);
  EXPECT_EQ(dialogs().requests()[0].default_name, "Quivertane.wav");
  // A path without an extension is written as given, with no ".wav" added.
  dialogs().push_path(dir / "song");
  export_mixdown(*app);
  EXPECT_EQ(app->status, "Exported mixdown to " + (dir / "song").string());
  auto back = load_wav_mono(dir / "song", 44100);
  ASSERT_TRUE(back.ok());
  EXPECT_GT(test::rms(*back), 0.01);
  // Streamed to the file block by block: the bytes of the whole mixdown written at once.
  const Result<std::vector<float>> whole = render_mixdown(app->project, 1);
  ASSERT_TRUE(whole.ok());
  ASSERT_TRUE(write_wav(dir / "whole.wav", *whole, 44100).ok());
  EXPECT_TRUE(read_text(dir / "song") == read_text(dir / "whole.wav"));
  // A folder that does not exist fails with the system's error text.
  dialogs().push_path(dir / "nope" / "x.wav");
  export_mixdown(*app);
  EXPECT_EQ(app->status, "Export failed: No such file or directory");
  // A song the mixdown refuses leaves the chosen file as it was.
  app->project.tracks[0].clips[0].start = 1e9;
  { std::ofstream(dir / "keep.wav") << "old"; }
  dialogs().push_path(dir / "keep.wav");
  export_mixdown(*app);
  // A clip at beat 1e9 puts the song's end past the 30-minute cap, and the render fails before the
  // chosen file is touched.
  EXPECT_EQ(app->status, "Export failed: the song is longer than 30 minutes, the longest a mixdown renders");
  EXPECT_EQ(read_text(dir / "keep.wav"), "old");
}

TEST_F(FileCommands, StemsOnePerTrackEachAlone) {
  // Each stem holds its own track alone, so mute and solo do not change what it sounds like.
  app->project.tracks[0].mute = true;  // muted: its stem still sounds
  app->project.tracks[1].solo = true;  // soloed: the others' stems still sound
  Track lead = new_track("Lead/Vox #2", instruments::SYNTH_LEAD, 3);
  app->project.tracks.push_back(lead);  // no clips: a silent stem
  dialogs().push_path(dir.path);
  export_stems(*app);
  EXPECT_EQ(dialogs().requests()[0].kind, "folder");
  EXPECT_EQ(app->status, "Exported 4 stems to " + dir.path.string());
  // Stem names take a two-digit, 1-based track number, and "/" and "#" in a track name each become
  // "_".
  const char* names[] = {"01 - Grand Piano.wav", "02 - Synth Bass.wav", "03 - Reggaeton Kit.wav", "04 - Lead_Vox _2.wav"};
  std::vector<double> levels;
  for (const char* n : names) {
    auto s = load_wav_mono(dir / n, 44100);
    ASSERT_TRUE(s.ok()) << n;
    levels.push_back(test::rms(*s));
  }
  EXPECT_GT(levels[0], 0.01);
  EXPECT_GT(levels[2], 0.01);
  EXPECT_EQ(levels[3], 0.0);
  // The clipless track's stem matches the piano stem in size, so every stem runs the length of the
  // song.
  EXPECT_EQ(fs::file_size(dir / names[0]), fs::file_size(dir / names[3]));  // every stem is as long as the song
  // The two-byte UTF-8 character is kept, while the three-byte one and the slash each become a
  // single underscore.
  EXPECT_EQ(stem_file_name(12, "Caf\xC3\xA9 \xE2\x82\xAC/1"), "12 - Caf\xC3\xA9 __1.wav");
}

TEST_F(FileCommands, MidiExport) {
  app->status = "before";
  export_midi(*app);  // cancelled
  // A cancelled MIDI export leaves the status as it was.
  EXPECT_EQ(app->status, "before");
  EXPECT_EQ(dialogs().requests()[0].default_name, "Quivertane.mid");
  EXPECT_EQ(dialogs().requests()[0].filter.extension, "mid");
  dialogs().push_path(dir / "demo.mid");
  export_midi(*app);
  EXPECT_EQ(app->status, "Exported MIDI to " + (dir / "demo.mid").string());
  auto want = build_midi_file(app->project);
  // The file holds exactly the bytes build_midi_file gives for the same project.
  EXPECT_EQ(read_text(dir / "demo.mid"), std::string(want->begin(), want->end()));
  for (Track& t : app->project.tracks) t.instrument = AUDIO_TRACK;
  dialogs().push_path(dir / "none.mid");
  export_midi(*app);
  EXPECT_EQ(app->status, "MIDI export failed: There are no MIDI notes to export");
  // With only audio tracks there are no notes, so the export fails and no file is created.
  EXPECT_FALSE(fs::exists(dir / "none.mid"));
}

// Files may grow to `bytes` only, for the life of the object: a write past it fails ("File
// too large") as a full disk's does, part of the way through a file.
struct FileSizeLimit {
  rlimit before{};
  // Holds the SIGXFSZ handler in place before the limit, which the destructor puts back.
  void (*handler)(int);
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ is ignored so that a write past the limit returns an error instead of ending the
    // process.
    handler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit is lowered, so the destructor can raise it again to the saved value.
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
  }
};

TEST_F(FileCommands, AFailedExportLeavesTheLastGoodOneAndNothingElse) {
  const std::string old_mix = "the last good mixdown";
  const std::string old_stem = "the last good stem";
  const std::string old_midi = "the last good MIDI file";
  test::write_text(dir / "mix.wav", old_mix);
  test::write_text(dir / "01 - Grand Piano.wav", old_stem);
  test::write_text(dir / "song.mid", old_midi);
  // The folder listing before any export, compared at the end to show no leftover or temporary
  // file stays behind.
  const std::set<std::string> before = names_in(dir.path);
  {
    const FileSizeLimit limit(64 * 1024);  // the header and a block or two of the song
    dialogs().push_path(dir / "mix.wav");
    export_mixdown(*app);
    EXPECT_EQ(app->status, "Export failed: File too large");
    dialogs().push_path(dir / "fresh.wav");  // no earlier file: none afterwards either
    export_mixdown(*app);
    EXPECT_EQ(app->status, "Export failed: File too large");
    dialogs().push_path(dir.path);
    export_stems(*app);
    EXPECT_EQ(app->status, "Stem export failed: File too large");
  }
  {
    // Sixteen bytes leave room for hardly more than the MIDI header, so the write fails early.
    const FileSizeLimit limit(16);
    dialogs().push_path(dir / "song.mid");
    export_midi(*app);
    EXPECT_EQ(app->status, "MIDI export failed: File too large");
  }
  EXPECT_EQ(read_text(dir / "mix.wav"), old_mix);
  EXPECT_EQ(read_text(dir / "01 - Grand Piano.wav"), old_stem);
  EXPECT_EQ(read_text(dir / "song.mid"), old_midi);
  EXPECT_EQ(names_in(dir.path), before);
}

TEST_F(FileCommands, ExportsThroughALinkReplaceTheFileItNames) {
  fs::create_directories(dir / "songs");
  fs::create_directories(dir / "desk");
  test::write_text(dir / "songs" / "mix.wav", "old");
  test::write_text(dir / "songs" / "song.mid", "old");
  test::write_text(dir / "songs" / "02 - Synth Bass.wav", "old");
  // The links use relative and absolute targets, and both kinds must be followed.
  fs::create_symlink("../songs/mix.wav", dir / "desk" / "mix.wav");
  fs::create_symlink(dir / "songs" / "song.mid", dir / "desk" / "song.mid");
  fs::create_symlink("../songs/02 - Synth Bass.wav", dir / "desk" / "02 - Synth Bass.wav");

  dialogs().push_path(dir / "desk" / "mix.wav");
  export_mixdown(*app);
  EXPECT_EQ(app->status, "Exported mixdown to " + (dir / "desk" / "mix.wav").string());
  dialogs().push_path(dir / "desk" / "song.mid");
  export_midi(*app);
  EXPECT_EQ(app->status, "Exported MIDI to " + (dir / "desk" / "song.mid").string());
  dialogs().push_path(dir / "desk");
  export_stems(*app);
  EXPECT_EQ(app->status, "Exported 3 stems to " + (dir / "desk").string());

  for (const char* link : {"mix.wav", "song.mid", "02 - Synth Bass.wav"}) {
    EXPECT_TRUE(fs::is_symlink(dir / "desk" / link)) << link;
    // The file the link names was rewritten, not the link replaced by a plain file.
    EXPECT_NE(read_text(dir / "songs" / link), "old") << link;
  }
  EXPECT_TRUE(load_wav_mono(dir / "songs" / "mix.wav", 44100).ok());
  EXPECT_TRUE(load_wav_mono(dir / "songs" / "02 - Synth Bass.wav", 44100).ok());
  EXPECT_EQ(read_text(dir / "songs" / "song.mid").substr(0, 4), "MThd");
  // Only the three targets remain in the linked folder, so whatever the writes used in between is
  // gone.
  EXPECT_EQ(names_in(dir / "songs"), (std::set<std::string>{"mix.wav", "song.mid", "02 - Synth Bass.wav"}));
}

}  // namespace
}  // namespace quivertane
