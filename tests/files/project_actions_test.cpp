/*
 * Tests the project file actions on a fresh test app: save and save as through a fake dialog,
 * opening from a dialog or a path (also through symbolic links), failed saves and opens, refusal
 * of files that are not regular, and a new project. Each test gets its own app, GUI context and
 * temporary folder from the fixture. The fake dialogs record every request and answer from a queue
 * of pushed paths or results; with nothing queued, a request ends as a cancel. Loop state lives in
 * the GUI context, and save copies it into `app->project.loop_region`, while open and new project
 * write it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>

#include "audio_io/wav_writer.h"
#include "edit/gesture.h"
#include "edit/loop.h"
#include "edit/undo.h"
#include "files/audio_actions.h"
#include "files/project_actions.h"
#include "platform/fake_file_dialog.h"
#include "project_io/project_file.h"
#include "support/project_equality.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/thread_clock.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::TempDir;

// Fresh per test: the app, a GUI context that holds the loop state, and a temporary folder named
// "actions".
struct ProjectActions : ::testing::Test {
  std::unique_ptr<AppState> app = test::make_test_app();
  GuiContext ctx;
  TempDir dir{"actions"};
  // The static cast holds only while the test app's dialogs are a `FakeFileDialogs`.
  FakeFileDialogs& dialogs() { return static_cast<FakeFileDialogs&>(*app->file_dialogs); }
};

TEST_F(ProjectActions, SaveAsAddsTheExtensionAndSaveReusesThePath) {
  app->status = "before";
  save_project(*app, ctx, false);  // no path yet: asks, and the cancel changes nothing
  ASSERT_EQ(dialogs().requests().size(), 1u);
  EXPECT_EQ(dialogs().requests()[0].kind, "save");
  EXPECT_EQ(dialogs().requests()[0].filter.name, "Quivertane project");
  EXPECT_EQ(dialogs().requests()[0].filter.extension, "quivra");
  EXPECT_EQ(dialogs().requests()[0].default_name, "Untitled.quivra");
  EXPECT_EQ(app->status, "before");
  EXPECT_FALSE(app->project_path);

  // A chosen name with another extension has it replaced: mix.txt is saved as mix.quivra.
  dialogs().push_path(dir / "mix.txt");
  save_project(*app, ctx, true);
  EXPECT_EQ(app->status, "Saved " + (dir / "mix.quivra").string());
  EXPECT_EQ(app->project_path, dir / "mix.quivra");
  // A loop region left at its default writes no loop line to the file.
  EXPECT_EQ(test::read_text(dir / "mix.quivra").find("loop"), std::string::npos);  // default loop: no line

  // Save again without a dialog; a loop that is on (even 0..8) is saved.
  store_loop_state(ctx, LoopState{.start = 0, .end = 8, .enabled = true});
  // The path is already known, so no dialog is asked for. The request count stays at the two from
  // the cancelled save and the save as.
  save_project(*app, ctx, false);
  EXPECT_EQ(dialogs().requests().size(), 2u);
  // The loop line is tab separated: start, end, then 1 for enabled.
  EXPECT_NE(test::read_text(dir / "mix.quivra").find("\nloop\t0\t8\t1\n"), std::string::npos);
  // Saving also copies the loop state from the context into the project.
  EXPECT_EQ(app->project.loop_region, (LoopRegion{0, 8, true}));

  EXPECT_EQ(with_project_extension("a/song"), "a/song.quivra");
  EXPECT_EQ(with_project_extension("a/song.quivra"), "a/song.quivra");
  // A name made only of a leading dot counts as having no extension, so the suffix is appended.
  EXPECT_EQ(with_project_extension("a/.hidden"), "a/.hidden.quivra");
}

// The parent folder does not exist, so the write fails. The status carries the system's error
// text, and no project path is set.
TEST_F(ProjectActions, FailedSaveKeepsPathAndSaysWhy) {
  dialogs().push_path(dir / "missing" / "x.quivra");
  save_project(*app, ctx, true);
  EXPECT_EQ(app->status, "Save failed: No such file or directory");
  EXPECT_FALSE(app->project_path);
}

TEST_F(ProjectActions, OpenReplacesTheSongAndResetsHistory) {
  // A saved song with a loop and an audio clip.
  Project saved = app->project;
  saved.bpm = 120;
  // Dropping a track and changing bpm and loop makes the opened song differ from the one in the
  // app.
  saved.tracks.pop_back();
  saved.loop_region = LoopRegion{4, 12, false};
  Track audio = new_track("Vox", AUDIO_TRACK, 2);
  audio.clips.push_back(make_audio_clip("Vox", 2, make_audio_buffer({0.5f, 0.25f})));
  saved.tracks.push_back(audio);
  saved.sample_rate = app->project.sample_rate;
  // The audio clip is written as a WAV file beside the project file.
  ASSERT_TRUE(save_project_files(saved, dir / "s.quivra").ok());

  // Dirty state that a successful open must reset: an undo entry, a track index, a note selection,
  // the play position and a recording in progress.
  push_undo(*app);
  app->current_track = 2;
  app->selected_notes = {1, 2};
  app->audio_output.engine->position = 12345;
  app->record = RecordRecording{};
  // The generation must rise on open.
  const uint64_t generation = app->project_generation;
  dialogs().push_path(dir / "s.quivra");
  open_project(*app, ctx);
  EXPECT_EQ(app->status, "Opened " + (dir / "s.quivra").string());
  EXPECT_EQ(app->project, saved);
  EXPECT_EQ(app->project_path, dir / "s.quivra");
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_EQ(app->current_track, 0u);
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_GT(app->project_generation, generation);
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  // The context's loop state is loaded from the file's loop region, even when that region is
  // disabled.
  const LoopState loop = load_loop_state(ctx);
  EXPECT_EQ(loop.start, 4);
  EXPECT_EQ(loop.end, 12);
  EXPECT_FALSE(loop.enabled);
  EXPECT_FALSE(current_gesture<LoopBarDrag>(*app));
  // The engine gets the opened song, and its position returns to 0.
  EXPECT_TRUE(test::plays(*app->audio_output.engine->project, saved));
  EXPECT_EQ(app->audio_output.engine->position, 0u);
}

TEST_F(ProjectActions, ASongThroughALinkIsTheFileTheLinkNames) {
  Project saved = app->project;
  Track audio = new_track("Vox", AUDIO_TRACK, 3);
  audio.clips.push_back(make_audio_clip("Vox", 2, make_audio_buffer({0.5f, 0.25f})));
  saved.tracks.push_back(audio);
  fs::create_directories(dir / "songs");
  fs::create_directories(dir / "desk");
  ASSERT_TRUE(save_project_files(saved, dir / "songs" / "song.quivra").ok());
  // The link target is relative, so it resolves from the desk folder to the real song.
  fs::create_symlink("../songs/song.quivra", dir / "desk" / "alias.quivra");
  fs::create_directory_symlink(dir / "songs", dir / "desk" / "folder");

  // Opened through the link, the clip is found beside the song.
  const fs::path link = dir / "desk" / "alias.quivra";
  // The clip's WAV file is looked for beside the real song file, not beside the link.
  open_project_file(*app, ctx, link);
  EXPECT_EQ(app->status, "Opened " + link.string());
  EXPECT_EQ(app->project, saved);
  // The project path stays the link path as given, not its target.
  EXPECT_EQ(app->project_path, link);

  // Saved through it, the song changes and the link stays; the clip files keep the song's name.
  app->project.bpm = 133;
  // The save writes through the link. Afterwards the link is still a link, and no clip file
  // appears in the desk folder.
  save_project(*app, ctx, false);
  EXPECT_EQ(app->status, "Saved " + link.string());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(test::read_text(dir / "songs" / "song.quivra").find("\nbpm\t133\n"), std::string::npos);
  // Clip files take the real song's stem, "song", not the link's.
  EXPECT_EQ(names_in(dir / "songs"), (std::set<std::string>{"song.quivra", "song.audio0.wav"}));
  EXPECT_EQ(names_in(dir / "desk"), (std::set<std::string>{"alias.quivra", "folder"}));

  // A link to the folder, as before.
  const fs::path via_folder = dir / "desk" / "folder" / "song.quivra";
  // Here only the folder is a link, and the file name matches the real one.
  open_project_file(*app, ctx, via_folder);
  EXPECT_EQ(app->status, "Opened " + via_folder.string());
  EXPECT_EQ(app->project.bpm, 133);
  app->project.bpm = 90;
  save_project(*app, ctx, false);
  EXPECT_EQ(app->status, "Saved " + via_folder.string());
  EXPECT_NE(test::read_text(dir / "songs" / "song.quivra").find("\nbpm\t90\n"), std::string::npos);
  // After a second save there is still exactly one clip file, so an old one is replaced rather
  // than added to.
  EXPECT_EQ(names_in(dir / "songs"), (std::set<std::string>{"song.quivra", "song.audio0.wav"}));
}

TEST_F(ProjectActions, FailedOpenLeavesEverything) {
  Project saved = app->project;
  Track audio = new_track("Vox", AUDIO_TRACK, 3);
  audio.clips.push_back(make_audio_clip("Vox", 0, make_audio_buffer({0.5f})));
  saved.tracks.push_back(audio);
  ASSERT_TRUE(save_project_files(saved, dir / "s.quivra").ok());
  // Cutting the WAV to 20 bytes makes its header unreadable, so loading the clip fails after the
  // project text has parsed.
  fs::resize_file(dir / "s.audio0.wav", 20);  // cut inside the header

  push_undo(*app);
  app->project_path = dir / "old.quivra";
  app->record = RecordRecording{};
  const Project before = app->project;
  dialogs().push_path(dir / "s.quivra");
  open_project(*app, ctx);
  // The WAV reader's error text is passed through after the prefix.
  EXPECT_EQ(app->status, "Could not open project: Failed to read enough bytes.");
  // The whole app is left as it was: project, undo history, path and recording.
  EXPECT_EQ(app->project, before);
  EXPECT_EQ(app->undo_stack.size(), 1u);
  EXPECT_EQ(app->project_path, dir / "old.quivra");
  EXPECT_TRUE(std::holds_alternative<RecordRecording>(app->record));

  // When the dialog itself fails, its error text becomes the status as it stands.
  dialogs().push(DialogResult::failed(NO_DIALOG_PROGRAM));
  open_project(*app, ctx);
  EXPECT_EQ(app->status, NO_DIALOG_PROGRAM);
}

TEST_F(ProjectActions, OnlyRegularFilesAreOpenedAndNothingWaits) {
  // A pipe would block the window for good on open; a device streams without end.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  // The link leads to a device, so the check must follow links.
  fs::create_symlink("/dev/zero", dir / "device");
  const struct {
    const char* name;
    const char* error;
  } cases[] = {{"pipe", "Not a regular file (a pipe)"}, {"folder", "Is a directory"}, {"device", "Not a regular file (a device)"}};
  push_undo(*app);
  const Project before = app->project;
  for (const auto& c : cases) {
    const std::string error = c.error;
    // A minimal project whose audio clip names the case. Each case is checked three ways: as a
    // clip file of a project, as the project file itself, and as an audio import.
    test::write_text(dir / "s.quivra", "QUIVERTANE\t1\ntrack\taudio\t0\t1\t0\t0\t0\tA\nclip\taudio\t0\t" + std::string(c.name) + "\tA\n");
    // Measured in this thread's CPU time; the reason is in the comment below.
    const double started = thread_seconds();
    open_project_file(*app, ctx, dir / "s.quivra");
    EXPECT_EQ(app->status, "Could not open project: " + error);
    open_project_file(*app, ctx, dir / c.name);  // named as the project file itself
    EXPECT_EQ(app->status, "Could not open project: " + error);
    import_audio_file(*app, dir / c.name);
    EXPECT_EQ(app->status, "Could not import: " + error);
    // This thread's own time: a read of the device until memory runs out costs seconds of it,
    // while a wall clock would also count a busy machine's waits for a core.
    EXPECT_LT(thread_seconds() - started, 1.0) << c.name;
    // No case changes the song or adds an undo entry.
    EXPECT_EQ(app->project, before);
    EXPECT_EQ(app->undo_stack.size(), 1u);
  }
}

TEST_F(ProjectActions, NewProjectEmptiesTheSongUndoably) {
  app->project.bpm = 123;
  app->project.loop_region = LoopRegion{1, 2, true};
  app->project_path = dir / "old.quivra";
  store_loop_state(ctx, LoopState{.start = 4, .end = 8, .enabled = true});
  app->record = RecordRecording{};
  app->audio_output.engine->position = 999;
  const Project before = app->project;
  new_project(*app, ctx);
  EXPECT_EQ(app->status, "New project. Drag an instrument onto the timeline to begin.");
  EXPECT_TRUE(app->project.tracks.empty());
  // The tempo survives a new project; the tracks and the loop do not.
  EXPECT_EQ(app->project.bpm, 123);
  EXPECT_FALSE(app->project.loop_region);
  // The context's loop state also returns to its default.
  EXPECT_EQ(load_loop_state(ctx), LoopState{});
  EXPECT_FALSE(app->project_path);
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->audio_output.engine->position, 0u);
  EXPECT_TRUE(app->audio_output.engine->project->tracks.empty());
  // A new project pushes an undo entry, so one undo brings back the whole previous song.
  undo(*app);
  EXPECT_EQ(app->project, before);
}

}  // namespace
}  // namespace quivertane
