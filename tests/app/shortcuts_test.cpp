/*
 * Drives the keyboard-shortcut handler one frame at a time and checks what each key leaves in the
 * app state, the audio engine and the fake file dialogs. The Shortcuts fixture fills a GuiContext
 * with one frame's key events and typing flag, calls handle_keys, then reads back the engine's
 * voice list. sounding() narrows that list to live voices not yet let go, so a note counts only
 * while its key is down. Most tests are case tables that reset the app, or the field under test,
 * between rows, because held keys, octave and clipboard carry over from frame to frame. The last
 * test runs the full update_app inside a headless toolkit frame rather than calling the handler
 * directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/shortcuts.h"
#include "app/update.h"
#include "platform/fake_file_dialog.h"
#include "record/recording.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// Modifier sets for the case tables; designated initializers leave every unnamed flag false, so
// CTRL_SHIFT has Alt off and NONE has all flags off.
constexpr Modifiers NONE{};
constexpr Modifiers CTRL{.ctrl = true};
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers ALT{.alt = true};
constexpr Modifiers CTRL_SHIFT{.ctrl = true, .shift = true};

// The second field is true for both down events and the third only for repeats, so release is the
// one event with both false.
KeyEvent press(Key k, Modifiers m = NONE) { return {k, true, false, m}; }
KeyEvent repeat(Key k, Modifiers m = NONE) { return {k, true, true, m}; }
KeyEvent release(Key k, Modifiers m = NONE) { return {k, false, false, m}; }

struct Shortcuts : ::testing::Test {
  std::unique_ptr<AppState> app = test::make_test_app();
  GuiContext ctx;

  // One frame's pass over `events`.
  void frame(std::vector<KeyEvent> events, bool typing = false) {
    // The key list is replaced each frame, so no event is seen twice; the typing flag sets
    // text_input_active, which the typing tests turn on to show shortcuts being suppressed.
    ctx.input.keys = std::move(events);
    ctx.input.text_input_active = typing;
    handle_keys(*app, ctx);
  }
  const VoiceList& voices() const { return app->audio_output.engine->renderer.voices; }
  // Live voices still held down, by MIDI key.
  std::vector<uint8_t> sounding() const {
    std::vector<uint8_t> keys;
    // A voice with a release time has already been let go, so only live voices without one count;
    // keys come out in voice-list order.
    for (const Voice& v : voices())
      if (v.live && !v.release_time) keys.push_back(v.key);
    return keys;
  }
  // The cast depends on the test app's dialogs being a FakeFileDialogs, which records each request
  // it gets.
  FakeFileDialogs& dialogs() { return static_cast<FakeFileDialogs&>(*app->file_dialogs); }
  bool engine_playing() const { return app->audio_output.engine->playing; }
};

TEST_F(Shortcuts, NoteLettersPlayTheirKeyAtTheOctave) {
  // Each row presses and releases one letter at an octave; the note is 12 × (octave + 1) plus the
  // letter's offset, so at octave 3 A gives 48, W one semitone up gives 49 and K an octave up
  // gives 60. Shift still plays, Ctrl or Alt stops the note, and Q is not a note letter.
  struct Case {
    int32_t octave;
    Key letter;
    Modifiers mods;
    // Empty when the key must start no note.
    std::optional<uint8_t> plays;
  } cases[] = {
      {3, Key::A, NONE, 48}, {3, Key::K, NONE, 60}, {3, Key::L, NONE, 62},
      {3, Key::W, NONE, 49}, {3, Key::O, NONE, 61}, {0, Key::A, NONE, 12},
      {6, Key::L, NONE, 98}, {3, Key::A, SHIFT, 48}, {3, Key::A, CTRL, std::nullopt},
      {3, Key::A, ALT, std::nullopt}, {3, Key::Q, NONE, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "octave " << c.octave << " key " << int(c.letter));
    // Octave 6 with L reaches 98, the highest note in the table.
    app->keyboard_octave = c.octave;
    frame({press(c.letter, c.mods)});
    // Compared as a whole vector, so a second or duplicate voice fails the row too.
    EXPECT_EQ(sounding(), c.plays ? std::vector<uint8_t>{*c.plays} : std::vector<uint8_t>{});
    frame({release(c.letter, c.mods)});
    EXPECT_TRUE(sounding().empty());
    // held_keys must empty as well, or the next row would start with a key still marked down.
    EXPECT_TRUE(app->held_keys.empty());
  }
  // Inputs that would land above 127, the top MIDI key, give 127.
  EXPECT_EQ(note_letter_key(26, 12), 127);  // past the top clamps
}

TEST_F(Shortcuts, ZAndXStepTheOctaveWithinZeroToSix) {
  struct Case {
    int32_t from;
    Key key;
    int32_t to;
  } cases[] = {{3, Key::X, 4}, {3, Key::Z, 2}, {0, Key::Z, 0}, {6, Key::X, 6}};
  for (const Case& c : cases) {
    app->keyboard_octave = c.from;
    frame({press(c.key)});
    EXPECT_EQ(app->keyboard_octave, c.to) << c.from;
  }
}

TEST_F(Shortcuts, HoldingAKeyPlaysOneNoteAndTheReleaseEndsIt) {
  // Auto-repeats in the same frame and the next must not start further voices: one voice, key 48
  // at octave 3.
  frame({press(Key::A), repeat(Key::A)});
  frame({repeat(Key::A), repeat(Key::A)});
  EXPECT_EQ(voices().size(), 1u);
  EXPECT_EQ(sounding(), std::vector<uint8_t>{48});
  frame({release(Key::A)});
  EXPECT_TRUE(sounding().empty());
}

// A note started by a computer key must end on that key's release whatever changed while it
// was held; each of these once left the note sounding.
TEST_F(Shortcuts, AReleaseEndsItsNoteAfterAnythingChanged) {
  // Each row holds A at octave 3, changes one thing, then releases with the row's modifiers and
  // typing flag; after the X press A would map to 60, yet note 48 must still stop.
  struct Case {
    const char* what;
    std::function<void(Shortcuts&)> meanwhile;
    Modifiers release_mods;
    bool typing_at_release;
  } cases[] = {
      {"octave", [](Shortcuts& t) { t.frame({press(Key::X), release(Key::X)}); }, NONE, false},
      {"current track", [](Shortcuts& t) { t.app->current_track = 1; }, NONE, false},
      {"modifiers", [](Shortcuts&) {}, CTRL, false},
      {"modifiers (Alt)", [](Shortcuts&) {}, ALT, false},
      {"keyboard focus", [](Shortcuts&) {}, NONE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh app per row, so a note left sounding by one row cannot spill into the next.
    app = test::make_test_app();
    frame({press(Key::A)});
    // ASSERT ends the row if the press itself failed, since the release checks would then prove
    // nothing.
    ASSERT_EQ(sounding(), std::vector<uint8_t>{48});
    c.meanwhile(*this);
    frame({release(Key::A, c.release_mods)}, c.typing_at_release);
    EXPECT_TRUE(sounding().empty());
    EXPECT_TRUE(app->held_keys.empty());
    // piano_notes must be empty too, not only the engine's voices and held_keys.
    EXPECT_TRUE(app->piano_notes.empty());
  }
}

TEST_F(Shortcuts, OnlyTheFirstClipboardActionOfAFrameActs) {
  const size_t clips = app->project.tracks[0].clips.size();
  // Copy and paste in one frame: only the copy runs, so the clipboard holds a clip and the track
  // keeps its clip count; the paste needs a frame of its own.
  frame({press(Key::C, CTRL), press(Key::V, CTRL)});
  EXPECT_TRUE(std::holds_alternative<ClipboardClip>(app->clipboard));
  EXPECT_EQ(app->project.tracks[0].clips.size(), clips);  // copied only
  frame({press(Key::V, CTRL)});
  EXPECT_EQ(app->project.tracks[0].clips.size(), clips + 1);

  // A paste with an empty clipboard still uses up the frame's clipboard action.
  app = test::make_test_app();
  frame({press(Key::V, CTRL), press(Key::C, CTRL)});
  // The failed paste still counts, so the Ctrl+C after it is ignored and the clipboard stays
  // empty.
  EXPECT_EQ(app->status, "Clipboard is empty.");
  EXPECT_TRUE(std::holds_alternative<ClipboardEmpty>(app->clipboard));

  // Ctrl+X that cut nothing blocks the rest of the frame too.
  app->selection = Selection::none();
  // Kept so the count after the real cut can be compared with the count before either Ctrl+X
  // frame.
  const Project before = app->project;
  frame({press(Key::X, CTRL), press(Key::V, CTRL)});
  EXPECT_EQ(app->status, "Nothing selected to copy.");
  app->selection = Selection::clip_at(0, 0);
  // With a clip selected the cut removes it and the paste in the same frame is skipped, so the
  // track ends one clip short.
  frame({press(Key::X, CTRL), press(Key::V, CTRL)});
  EXPECT_EQ(app->status, "Cut.");
  EXPECT_EQ(app->project.tracks[0].clips.size(), before.tracks[0].clips.size() - 1);
}

TEST_F(Shortcuts, EscTurnsThePenOffAndCancelsOnlyACountIn) {
  struct Case {
    bool count_in;  // record with the count-in, else straight into recording
    bool still_recording;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    app = test::make_test_app();
    // count_in decides whether toggle_record starts with a count-in or records at once; Esc must
    // always clear pen mode but end the record state only during a count-in, leaving a real
    // recording and the status untouched.
    app->count_in = c.count_in;
    toggle_record(*app);
    app->pen_mode = true;
    // A known status shows whether Esc wrote one.
    app->status = "before";
    frame({press(Key::Escape)});
    EXPECT_FALSE(app->pen_mode);
    EXPECT_EQ(std::holds_alternative<RecordRecording>(app->record), c.still_recording);
    EXPECT_EQ(app->status, c.count_in ? "Recording cancelled." : "before");
    if (c.count_in) {
      EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
    }
  }
}

TEST_F(Shortcuts, SpacePlaysAndPausesUnlessARecordingIsUnderWay) {
  // Space starts playback, and Ctrl+Space still toggles it, so Ctrl does not block this key.
  frame({press(Key::Space)});
  EXPECT_TRUE(engine_playing());
  frame({press(Key::Space, CTRL)});
  EXPECT_FALSE(engine_playing());

  toggle_record(*app);  // into the count-in
  // During a count-in Space cancels it instead of starting playback.
  frame({press(Key::Space)});
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->status, "Recording cancelled.");
  EXPECT_FALSE(engine_playing());
}

TEST_F(Shortcuts, MSwitchesTheMetronomeOnlyWithItsStreamOpen) {
  // Each switch sets force_resync; it is cleared by hand so the next switch can be seen setting it
  // again.
  frame({press(Key::M)});
  EXPECT_TRUE(app->metronome.enabled);
  EXPECT_TRUE(app->metronome.force_resync);
  app->metronome.force_resync = false;
  frame({press(Key::M, CTRL)});
  EXPECT_FALSE(app->metronome.enabled);
  EXPECT_TRUE(app->metronome.force_resync);

  // With a metronome error recorded, M changes neither flag.
  app->metronome.error = "no device";
  app->metronome.force_resync = false;
  frame({press(Key::M)});
  EXPECT_FALSE(app->metronome.enabled);
  EXPECT_FALSE(app->metronome.force_resync);
}

TEST_F(Shortcuts, CtrlShiftFHidesAnyShownPanelElseShowsAll) {
  struct Case {
    bool browser, detail, keyboard;
    bool after;
  } cases[] = {{true, true, true, false}, {false, false, false, true}, {false, false, true, false}};
  for (const Case& c : cases) {
    app->show_browser = c.browser;
    app->show_detail = c.detail;
    app->show_keyboard = c.keyboard;
    frame({press(Key::F, CTRL_SHIFT)});
    EXPECT_EQ(app->show_browser, c.after);
    EXPECT_EQ(app->show_detail, c.after);
    EXPECT_EQ(app->show_keyboard, c.after);
  }
  frame({press(Key::F, CTRL)});  // Ctrl alone: no row
  // The last row left all three hidden, so Ctrl+F without Shift leaves them hidden.
  EXPECT_FALSE(app->show_browser || app->show_detail || app->show_keyboard);
}

TEST_F(Shortcuts, CtrlShiftSAsksForAFileEvenWithAPath) {
  app->project_path = "/tmp/song.quivra";
  // Save-as opens the save dialog even though a project path is already set.
  frame({press(Key::S, CTRL_SHIFT)});
  ASSERT_EQ(dialogs().requests().size(), 1u);
  EXPECT_EQ(dialogs().requests()[0].kind, "save");
  EXPECT_EQ(app->project_path, std::filesystem::path("/tmp/song.quivra"));  // cancelled
  frame({press(Key::S, ALT)});  // Alt+letter: neither a note nor a command
  EXPECT_EQ(dialogs().requests().size(), 1u);
  EXPECT_TRUE(sounding().empty());
}

TEST_F(Shortcuts, TheOtherRowsReachTheirCommands) {
  // Each row gets a fresh app, sends one key event and checks the command's effect with its own
  // predicate.
  struct Case {
    KeyEvent key;
    std::function<bool(const AppState&)> done;
  } cases[] = {
      {press(Key::B, CTRL), [](const AppState& a) { return !a.show_browser; }},
      {press(Key::J, CTRL), [](const AppState& a) { return !a.show_detail; }},
      {press(Key::K, CTRL_SHIFT), [](const AppState& a) { return !a.show_keyboard; }},
      {press(Key::K, CTRL), [](const AppState& a) { return a.show_keyboard && a.held_keys.empty(); }},
      {press(Key::F1), [](const AppState& a) { return a.help_open; }},
      {press(Key::P), [](const AppState& a) { return a.pen_mode && a.status.starts_with("Pen on: "); }},
      {press(Key::R), [](const AppState& a) { return std::holds_alternative<RecordCountIn>(a.record); }},
      {press(Key::Z, CTRL), [](const AppState& a) { return a.status.empty(); }},  // no history: nothing
      {press(Key::L, CTRL), [](const AppState& a) { return a.status.starts_with("Loop"); }},
      {release(Key::F1), [](const AppState& a) { return !a.help_open; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key.key));
    app = test::make_test_app();
    frame({c.key});
    EXPECT_TRUE(c.done(*app));
  }
  // Runs on the app from the last row; two P presses in one frame both act, turning pen mode on
  // and then off, unlike clipboard actions.
  frame({press(Key::P), press(Key::P)});
  EXPECT_EQ(app->status, "Pen off.");
}

TEST_F(Shortcuts, DeleteThenUndoThenRedo) {
  const size_t clips = app->project.tracks[0].clips.size();
  // Delete removes one clip from the first track; Ctrl+Z brings it back and Ctrl+Shift+Z removes
  // it again, so redo is the shifted chord.
  frame({press(Key::Delete)});
  EXPECT_EQ(app->project.tracks[0].clips.size(), clips - 1);
  frame({press(Key::Z, CTRL)});
  EXPECT_EQ(app->project.tracks[0].clips.size(), clips);
  frame({press(Key::Z, CTRL_SHIFT)});
  EXPECT_EQ(app->project.tracks[0].clips.size(), clips - 1);
}

TEST_F(Shortcuts, WhileTypingLettersAndShortcutsDoNothing) {
  const size_t clips = app->project.tracks[0].clips.size();
  // Outside a text field each of these would act: R records, A plays, Space plays, X raises the
  // octave, Delete removes a clip and Ctrl+Shift+F hides the panels.
  frame({press(Key::R), press(Key::A), press(Key::Space), press(Key::X), press(Key::Delete),
         press(Key::F, CTRL_SHIFT)},
        true);
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_TRUE(sounding().empty());
  EXPECT_FALSE(engine_playing());
  EXPECT_EQ(app->keyboard_octave, 3);
  EXPECT_TRUE(app->show_browser);
  EXPECT_EQ(app->project.tracks[0].clips.size(), clips);
}

// "?" arrives as a character, whatever keys the layout needs for it.
TEST_F(Shortcuts, AQuestionMarkTogglesTheHelpWindowUnlessTyping) {
  // Rows give the frame's text events; the second field marks a repeat from a held key.
  struct Case {
    std::vector<TextEvent> text;
    bool typing;
    bool opens;
  } cases[] = {
      {{{U'?', false}}, false, true},
      {{{U'?', false}, {U'?', true}}, false, true},   // held: acts once
      {{{U'?', false}, {U'?', false}}, false, false},  // typed twice: open, then closed
      {{{U'/', false}}, false, false},
      {{{U'?', false}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " characters, typing " << c.typing);
    // Help is closed before each row, so every row starts from the same state.
    app->help_open = false;
    ctx.input.text = c.text;
    // The Shift+Slash press goes out in every row, yet the '/' row opens nothing, so only the '?'
    // character counts.
    frame({press(Key::Slash, SHIFT)}, c.typing);
    EXPECT_EQ(app->help_open, c.opens);
  }
}

// The frame runs the handler: a key reaches its command through the whole update.
TEST(ShortcutsInTheFrame, F1OpensHelpThroughTheUpdate) {
  test::HeadlessGui gui;
  auto app = test::make_test_app();
  gui.ctx.input.keys = {press(Key::F1)};
  // update_app runs inside a headless toolkit frame, so the F1 press travels through the whole
  // per-frame update, not just handle_keys.
  gui.frame([&](GuiContext& ctx) { update_app(*app, ctx); });
  EXPECT_TRUE(app->help_open);
}

}  // namespace
}  // namespace quivertane
