/*
 * Tests the menu model and its wiring to the app. Each menu is built as a list of MenuEntry
 * values, which the tests flatten to text with layout, filter with enabled, look up with entry and
 * run with activate, without a GUI. The file dialogs are fakes that record each request and cancel
 * it, and a fake MIDI device supplies port names. MenuBarFrames then draws the real menu bar in a
 * headless GUI and drives it with pointer clicks and hovers, frame by frame.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "chrome/menus.h"
#include "app/panels.h"
#include "edit/edit_fixtures.h"
#include "edit/loop.h"
#include "edit/undo.h"
#include "midi_in/midi_input_menu.h"
#include "platform/fake_file_dialog.h"
#include "platform/fake_midi_device.h"
#include "record/recording.h"
#include "support/headless_gui.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// One line per entry: "label | shortcut" for commands, "[x] label" for checks, "> label" for
// submenus, "---" for separators.
std::vector<std::string> layout(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries) {
    switch (e.kind) {
      // An empty shortcut still prints the separator, giving lines such as "New Project | ".
      case MenuEntryKind::Command: out.push_back(e.label + " | " + e.shortcut); break;
      // Check entries print "[x]" whatever their state, so the layout compares labels only.
      case MenuEntryKind::Check: out.push_back("[x] " + e.label); break;
      case MenuEntryKind::Submenu: out.push_back("> " + e.label); break;
      case MenuEntryKind::Separator: out.push_back("---"); break;
    }
  }
  return out;
}

// The command entries that are enabled, by label.
std::vector<std::string> enabled(const std::vector<MenuEntry>& entries) {
  // Only commands are counted; checks and submenus never appear here.
  std::vector<std::string> out;
  for (const MenuEntry& e : entries)
    if (e.kind == MenuEntryKind::Command && e.enabled) out.push_back(e.label);
  return out;
}

// Searches only the top level of the list, returning the first entry with that label.
const MenuEntry& entry(const std::vector<MenuEntry>& entries, const std::string& label) {
  for (const MenuEntry& e : entries)
    if (e.label == label) return e;
  // A missing label fails the test but returns a static default entry, so the caller can go on
  // without a dangling reference.
  ADD_FAILURE() << "no entry " << label;
  static const MenuEntry none;
  return none;
}

// Downcasts to reach the requests the fake recorded; used only on apps made by the test helpers.
FakeFileDialogs& fake_dialogs(AppState& app) { return static_cast<FakeFileDialogs&>(*app.file_dialogs); }

TEST(Menus, EachMenuHoldsItsEntriesInOrder) {
  auto app = test::make_test_app();
  GuiContext ctx;
  EXPECT_EQ(layout(file_menu_entries(*app, ctx)),
            (std::vector<std::string>{"New Project | ", "Open Project… | Ctrl+O", "Save Project | Ctrl+S",
                                      "Save Project As… | ", "---", "Import Audio… | Ctrl+I", "---",
                                      "Export Mixdown (WAV)… | Ctrl+E", "Export Stems (one WAV per track)… | ",
                                      "Export MIDI… | "}));
  EXPECT_EQ(layout(edit_menu_entries(*app)),
            (std::vector<std::string>{"Undo | Ctrl+Z", "Redo | Ctrl+Shift+Z", "---", "Cut | Ctrl+X",
                                      "Copy | Ctrl+C", "Paste | Ctrl+V", "Duplicate | Ctrl+D",
                                      "Delete Selection | Del", "---", "Split at Playhead | B",
                                      "Trim Start to Playhead | [", "Trim End to Playhead | ]", "---",
                                      "Normalize Audio | ", "Reverse Audio | "}));
  EXPECT_EQ(layout(track_menu_entries(*app)),
            (std::vector<std::string>{"> Add Instrument", "Add Audio Track (WAV)… | ", "---",
                                      "Show Mixer & Effects | ", "---", "[x] Count-in before recording (3 beats)",
                                      "> MIDI Input", "---", "Delete Selected Track | "}));
  // View entries carry their shortcut inside the label, padded with spaces, and leave the shortcut
  // field empty.
  EXPECT_EQ(layout(view_menu_entries(app->show_browser, app->show_detail, app->show_keyboard)),
            (std::vector<std::string>{"[x] Instruments        Ctrl+B", "[x] Piano roll & Mixer        Ctrl+J",
                                      "[x] On-screen keyboard        Ctrl+Shift+K", "---",
                                      "Focus on the timeline        Ctrl+Shift+F | ", "Show everything | "}));
  EXPECT_EQ(layout(help_menu_entries(app->help_open)),
            (std::vector<std::string>{"Help & Shortcuts | F1", "About Quivertane | "}));
  EXPECT_EQ(layout(export_menu_entries(*app)),
            (std::vector<std::string>{"Mixdown (WAV)… | ", "Stems (one WAV per track)… | ", "MIDI file… | "}));
  // Empty flags still list every clip entry; the flags decide only which are enabled.
  EXPECT_EQ(layout(clip_menu_entries(*app, {})),
            (std::vector<std::string>{"Split at playhead | B", "Trim start to playhead | [",
                                      "Trim end to playhead | ]", "---", "Compress ½ | ", "Stretch ×2 | ", "---",
                                      "Cut | Ctrl+X", "Copy | Ctrl+C", "Paste | Ctrl+V", "Delete | Del", "---",
                                      "Normalize audio | ", "Reverse audio | "}));
}

TEST(Menus, AddInstrumentHoldsEveryCategoryWithItsInstruments) {
  auto app = test::make_test_app();
  const std::vector<MenuEntry> track = track_menu_entries(*app);
  const MenuEntry& add = entry(track, "Add Instrument");
  std::map<std::string, std::vector<std::string>> got;
  std::vector<std::string> order;
  for (const MenuEntry& category : add.entries) {
    ASSERT_EQ(category.kind, MenuEntryKind::Submenu);
    order.push_back(category.label);
    for (const MenuEntry& e : category.entries) {
      // Every instrument entry is an enabled command with no shortcut.
      EXPECT_TRUE(e.kind == MenuEntryKind::Command && e.enabled && e.shortcut.empty()) << e.label;
      got[category.label].push_back(e.label);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Keys", "Organs", "Leads", "Basses", "Plucked", "Pads & Strings",
                                             "Mallets & Bells", "Brass & Winds", "Drums & Percussion"}));
  const std::map<std::string, std::vector<std::string>> want = {
      {"Keys", {"Grand Piano", "Electric Piano", "Clavinet", "Harpsichord"}},
      {"Organs", {"Drawbar Organ", "Church Organ"}},
      {"Leads", {"Synth Lead", "Square Lead", "Super Saw"}},
      {"Basses", {"Synth Bass", "Sub Bass", "Acid Bass", "808 Bass", "Fingered Bass"}},
      {"Plucked", {"Pluck", "Nylon Guitar", "Harp", "Electric Guitar", "Synth Pluck"}},
      {"Pads & Strings", {"Strings Pad", "Warm Pad", "Choir Ahh"}},
      {"Mallets & Bells", {"Bell", "Marimba", "Music Box", "Vibraphone"}},
      {"Brass & Winds", {"Brass Section", "Flute"}},
      {"Drums & Percussion", {"Drum Kit", "808 Kit", "Trap Kit", "Reggaeton Kit", "Latin Percussion"}},
  };
  EXPECT_EQ(got, want);
}

// Which clip entries each selection enables, in the Edit menu and in the clip menu.
TEST(Menus, ClipEntriesFollowTheSelectionAndTheClipboard) {
  struct Case {
    const char* what;
    Selection selection;
    bool clipboard;
    std::vector<std::string> edit, clip;
  };
  // The clip commands of the Edit menu; Paste is added only by a full clipboard.
  const std::vector<std::string> edit_clip = {"Cut", "Copy", "Duplicate", "Delete Selection", "Split at Playhead",
                                              "Trim Start to Playhead", "Trim End to Playhead"};
  auto with = [](std::vector<std::string> v, std::initializer_list<const char*> more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  const std::vector<std::string> clip_clip = {"Split at playhead", "Trim start to playhead",
                                              "Trim end to playhead", "Cut", "Copy", "Delete"};
  // edit_song: track 0 clip 0 is MIDI, track 2 clip 0 is audio; track 2 clip 5 does not exist.
  const std::vector<Case> cases = {
      {"nothing", Selection::none(), false, {}, {}},
      {"nothing, clipboard full", Selection::none(), true, {"Paste"}, {"Paste"}},
      {"MIDI clip", Selection::clip_at(0, 0), false, edit_clip, with(clip_clip, {"Compress ½", "Stretch ×2"})},
      {"audio clip", Selection::clip_at(2, 0), false, with(edit_clip, {"Normalize Audio", "Reverse Audio"}),
       with(clip_clip, {"Normalize audio", "Reverse audio"})},
      {"stale clip", Selection::clip_at(2, 5), false, edit_clip, clip_clip},
  };
  for (const Case& c : cases) {
    auto app = test::edit_app();
    app->selection = c.selection;
    if (c.clipboard) app->clipboard = ClipboardNotes{{Note{0, 1, 0.5f, 60}}};
    auto sorted = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    std::vector<std::string> edit = enabled(edit_menu_entries(*app));
    // Undo and Redo depend on the stacks, not the selection, so they are dropped before comparing.
    std::erase(edit, "Undo");  // nothing done yet in these apps, but keep the table about clips
    std::erase(edit, "Redo");
    EXPECT_EQ(sorted(edit), sorted(c.edit)) << c.what;
    EXPECT_EQ(sorted(enabled(clip_menu_entries(*app, clip_menu_flags(*app)))), sorted(c.clip)) << c.what;
  }
  // Notes cleared out of the clipboard leave nothing to paste.
  auto app = test::edit_app();
  // A notes clipboard holding no notes still disables Paste.
  app->clipboard = ClipboardNotes{};
  EXPECT_FALSE(entry(edit_menu_entries(*app), "Paste").enabled);
}

TEST(Menus, UndoAndRedoFollowTheirStacks) {
  auto app = test::make_test_app();
  auto undo_redo = [&] {
    const auto entries = edit_menu_entries(*app);
    return std::pair{entry(entries, "Undo").enabled, entry(entries, "Redo").enabled};
  };
  EXPECT_EQ(undo_redo(), std::pair(false, false));
  // Adding an instrument through the menu pushes one undo step, enabling Undo.
  activate(entry(entry(entry(track_menu_entries(*app), "Add Instrument").entries, "Keys").entries, "Grand Piano"));
  EXPECT_EQ(undo_redo(), std::pair(true, false));
  activate(entry(edit_menu_entries(*app), "Undo"));
  EXPECT_EQ(undo_redo(), std::pair(false, true));
  activate(entry(edit_menu_entries(*app), "Redo"));
  EXPECT_EQ(undo_redo(), std::pair(true, false));
}

TEST(Menus, EntriesWithoutAConditionAreEnabledWithoutTracks) {
  auto app = test::make_test_app(Project{});
  GuiContext ctx;
  // All 8 File commands are enabled even with no tracks.
  EXPECT_EQ(enabled(file_menu_entries(*app, ctx)).size(), 8u);
  EXPECT_EQ(enabled(export_menu_entries(*app)).size(), 3u);
  EXPECT_EQ(enabled(view_menu_entries(app->show_browser, app->show_detail, app->show_keyboard)).size(), 2u);
  EXPECT_EQ(enabled(help_menu_entries(app->help_open)).size(), 2u);
  // Add Instrument is a submenu and so not counted; Delete Selected Track needs a track.
  EXPECT_EQ(enabled(track_menu_entries(*app)),
            (std::vector<std::string>{"Add Audio Track (WAV)…", "Show Mixer & Effects"}));
}

TEST(Menus, NewProjectEmptiesTheSongKeepsTheTempoAndUndoes) {
  auto app = test::make_test_app();
  GuiContext ctx;
  app->project.bpm = 128;
  app->project.loop_region = LoopRegion{4, 12, true};
  app->project_path = "/tmp/song.quivra";
  // The loop is also stored in the widget state, so the test can check that New Project clears
  // both copies.
  store_loop_state(ctx, LoopState{4, 12, true});
  app->audio_output.engine->playing = true;
  app->audio_output.engine->position = 5000;
  const size_t tracks = app->project.tracks.size();
  activate(entry(file_menu_entries(*app, ctx), "New Project"));
  EXPECT_TRUE(app->project.tracks.empty());
  EXPECT_EQ(app->project.bpm, 128);
  EXPECT_FALSE(app->project.loop_region.has_value());
  EXPECT_EQ(load_loop_state(ctx), LoopState{});
  EXPECT_FALSE(app->project_path.has_value());
  EXPECT_FALSE(app->selection.has_clip);
  EXPECT_EQ(app->status, "New project. Drag an instrument onto the timeline to begin.");
  // Playback keeps running; only the position goes back to 0.
  EXPECT_TRUE(app->audio_output.engine->playing);
  EXPECT_EQ(app->audio_output.engine->position, 0u);
  // Once more on the empty song: still an undo step.
  activate(entry(file_menu_entries(*app, ctx), "New Project"));
  // Clearing an already empty song still pushes a step.
  EXPECT_EQ(app->undo_stack.size(), 2u);
  activate(entry(edit_menu_entries(*app), "Undo"));
  activate(entry(edit_menu_entries(*app), "Undo"));
  EXPECT_EQ(app->project.tracks.size(), tracks);
  EXPECT_TRUE(app->project.loop_region.has_value());
  // Two undos restore the tracks and the loop region, but the path stays cleared and the stored
  // loop state stays disabled.
  EXPECT_FALSE(app->project_path.has_value());
  EXPECT_FALSE(load_loop_state(ctx).enabled);
}

// Every dialog of the fake is cancelled: each entry asks once and changes nothing.
TEST(Menus, FileAndExportEntriesAskForTheirFile) {
  struct Case {
    std::string label;
    std::string dialog;
  };
  const std::vector<Case> file = {{"Open Project…", "open"},
                                  {"Save Project As…", "save"},
                                  {"Import Audio…", "open"},
                                  {"Export Mixdown (WAV)…", "save"},
                                  {"Export Stems (one WAV per track)…", "folder"},
                                  {"Export MIDI…", "save"}};
  const std::vector<Case> exports = {
      {"Mixdown (WAV)…", "save"}, {"Stems (one WAV per track)…", "folder"}, {"MIDI file…", "save"}};
  for (const bool from_export : {false, true}) {
    // Runs every case once from the File menu and once from the Export menu.
    for (const Case& c : from_export ? exports : file) {
      auto app = test::make_test_app();
      GuiContext ctx;
      app->project_path = "/tmp/kept.quivra";
      app->status = "before";
      const Project before = app->project;
      activate(entry(from_export ? export_menu_entries(*app) : file_menu_entries(*app, ctx), c.label));
      // Each entry makes exactly one request, of the expected kind: open, save or folder.
      const auto& requests = fake_dialogs(*app).requests();
      ASSERT_EQ(requests.size(), 1u) << c.label;
      EXPECT_EQ(requests[0].kind, c.dialog) << c.label;
      // The fake cancels, so the project, path and status must be what they were.
      EXPECT_TRUE(test::projects_equal(app->project, before)) << c.label;
      EXPECT_EQ(app->project_path, std::filesystem::path("/tmp/kept.quivra")) << c.label;
      EXPECT_EQ(app->status, "before") << c.label;
    }
  }
}

TEST(Menus, EditAndClipCommandsActOnTheSelection) {
  auto app = test::edit_app();
  app->selection = Selection::clip_at(1, 0);
  activate(entry(edit_menu_entries(*app), "Cut"));
  EXPECT_EQ(app->status, "Cut.");
  // Cutting a clip puts it on the clipboard and takes it off track 1.
  EXPECT_TRUE(std::holds_alternative<ClipboardClip>(app->clipboard));
  EXPECT_TRUE(app->project.tracks[1].clips.empty());

  app->selection = Selection::clip_at(0, 0);  // "A": length 4, one note at 1
  activate(entry(clip_menu_entries(*app, clip_menu_flags(*app)), "Stretch ×2"));
  // Stretching doubles the length from 4 to 8; compressing then halves it back to 4.
  EXPECT_EQ(app->project.tracks[0].clips[0].length, 8);
  activate(entry(clip_menu_entries(*app, clip_menu_flags(*app)), "Compress ½"));
  EXPECT_EQ(app->project.tracks[0].clips[0].length, 4);

  app->playhead = 20;  // outside the clip: the command refuses and says why
  activate(entry(clip_menu_entries(*app, clip_menu_flags(*app)), "Split at playhead"));
  // The refused split leaves the track with its two clips and explains why in the status.
  EXPECT_EQ(app->project.tracks[0].clips.size(), 2u);
  EXPECT_NE(app->status.find("Cannot split"), std::string::npos) << app->status;

  app->selection = Selection::clip_at(2, 0);
  const AudioBuffer original = *app->project.tracks[2].clips[0].audio();
  activate(entry(edit_menu_entries(*app), "Reverse Audio"));
  const AudioBuffer reversed = *app->project.tracks[2].clips[0].audio();
  // After reversing, the first sample is the original's last one.
  EXPECT_EQ(reversed->front(), original->back());
}

TEST(Menus, TrackCommands) {
  auto app = test::make_test_app();
  const size_t tracks = app->project.tracks.size();
  activate(entry(entry(entry(track_menu_entries(*app), "Add Instrument").entries, "Basses").entries, "Synth Bass"));
  ASSERT_EQ(app->project.tracks.size(), tracks + 1);
  // The new track goes at the end with instrument 4 and becomes the current track.
  EXPECT_EQ(app->project.tracks.back().instrument, 4);
  EXPECT_EQ(app->current_track, tracks);

  app->current_track = 0;
  const std::string second = app->project.tracks[1].name;
  activate(entry(track_menu_entries(*app), "Delete Selected Track"));
  EXPECT_EQ(app->project.tracks.size(), tracks);
  // Deleting track 0 shifts the former second track into its place.
  EXPECT_EQ(app->project.tracks[0].name, second);

  app->show_detail = false;
  activate(entry(track_menu_entries(*app), "Show Mixer & Effects"));
  // Opening the mixer only switches the bottom tab to 1.
  EXPECT_EQ(app->bottom_tab, 1);
  EXPECT_FALSE(app->show_detail);  // the hidden panel stays hidden

  EXPECT_TRUE(app->count_in);
  activate(entry(track_menu_entries(*app), "Count-in before recording (3 beats)"));
  EXPECT_FALSE(app->count_in);

  activate(entry(track_menu_entries(*app), "Add Audio Track (WAV)…"));
  ASSERT_EQ(fake_dialogs(*app).requests().size(), 1u);
  // The audio-track dialog filters for WAV files.
  EXPECT_EQ(fake_dialogs(*app).requests()[0].filter.name, "WAV audio");
}

// Mended: the entry said 4 beats while the count-in lasts 3. The number in the label is the
// number of beats after which a count-in starts the recording.
TEST(Menus, TheCountInEntryStatesTheCountInsLength) {
  auto app = test::make_test_app();
  std::string label;
  for (const MenuEntry& e : track_menu_entries(*app))
    if (e.label.starts_with("Count-in before recording (")) label = e.label;
  ASSERT_EQ(label, "Count-in before recording (3 beats)");
  // Takes the number from the label itself, so label and behaviour are checked against each other.
  const int beats = std::stoi(label.substr(label.find('(') + 1));
  app->project.bpm = 60;  // one beat a second
  toggle_record(*app);
  const RecordClock::time_point t0 = std::get<RecordCountIn>(app->record).started;
  // One millisecond short of 3 beats at 60 BPM the count-in is still running.
  run_count_in(*app, t0 + std::chrono::milliseconds(beats * 1000 - 1));
  EXPECT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
  run_count_in(*app, t0 + std::chrono::seconds(beats));
  // At exactly 3 seconds the count-in gives way to recording.
  EXPECT_TRUE(std::holds_alternative<RecordRecording>(app->record));
}

TEST(Menus, ViewAndHelpSetTheirFlags) {
  bool browser = true, detail = false, keyboard = true, help = false;
  // Entries write through the references they were built from, so the locals change.
  activate(entry(view_menu_entries(browser, detail, keyboard), "Instruments        Ctrl+B"));
  EXPECT_FALSE(browser);
  activate(entry(view_menu_entries(browser, detail, keyboard), "Focus on the timeline        Ctrl+Shift+F"));
  EXPECT_FALSE(browser || detail || keyboard);
  // With all three hidden the entry still hides (unlike its key).
  activate(entry(view_menu_entries(browser, detail, keyboard), "Focus on the timeline        Ctrl+Shift+F"));
  EXPECT_FALSE(browser || detail || keyboard);
  activate(entry(view_menu_entries(browser, detail, keyboard), "Show everything"));
  // Show everything sets all three flags, whatever they were.
  EXPECT_TRUE(browser && detail && keyboard);
  for (const char* label : {"Help & Shortcuts", "About Quivertane", "Help & Shortcuts"}) {
    activate(entry(help_menu_entries(help), label));
    EXPECT_TRUE(help) << label;  // set, never toggled off
  }
}

TEST(Menus, ChoosingAMidiPortSaysWhatHappened) {
  auto app = test::make_test_app();
  auto device = std::make_shared<FakeMidiDevice>();
  app->midi_input.device = device;
  device->set_ports({"Keys A", "Pads B"});
  choose_midi_input(app->status, app->midi_input, "Pads B");
  EXPECT_EQ(app->status, "MIDI input: Pads B");
  EXPECT_EQ(app->midi_input.connected_port, "Pads B");
  choose_midi_input(app->status, app->midi_input, "Gone");
  // A missing port gives an error status and leaves no port connected.
  EXPECT_EQ(app->status, "MIDI error: device not found");
  EXPECT_FALSE(app->midi_input.connected_port.has_value());
}

TEST(Menus, MidiInputSubmenuRefreshesAndConnectsWithThePointer) {
  test::HeadlessGui gui;
  auto app = test::make_test_app();
  auto device = std::make_shared<FakeMidiDevice>();
  app->midi_input.device = device;
  device->set_ports({"Keys A"});
  auto body = [&](GuiContext&) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("midi", nullptr, ImGuiWindowFlags_NoDecoration);
    midi_input_menu(app->status, app->midi_input);
    ImGui::End();
  };
  // The first frame gives the font and style sizes that the row positions below depend on.
  gui.frame(body);  // sizes come from the font of a frame
  const ImGuiStyle& style = ImGui::GetStyle();
  const float row = ImGui::GetFrameHeight() + style.ItemSpacing.y;
  gui.click(style.WindowPadding.x + 10, style.WindowPadding.y + row / 2, body);  // "Refresh devices"
  EXPECT_EQ(app->midi_input.port_names, std::vector<std::string>{"Keys A"});
  // The second row's middle is a port entry; one frame height plus spacing below the first row.
  gui.click(style.WindowPadding.x + 10, style.WindowPadding.y + row + ImGui::GetFontSize() / 2, body);
  EXPECT_EQ(app->status, "MIDI input: Keys A");
  EXPECT_EQ(app->midi_input.connected_port, "Keys A");
}

// The real menu bar in the frame's menu panel, driven with the pointer.
struct MenuBarFrames : testing::Test {
  test::HeadlessGui gui;
  std::unique_ptr<AppState> app = test::make_test_app();
  // Each frame runs the whole panel layout, menu bar included.
  void frame() { gui.frame([&](GuiContext& ctx) { layout_panels_step(*app, ctx); }); }
  void click(ImVec2 p) {
    gui.click(p.x, p.y, [&](GuiContext& ctx) { layout_panels_step(*app, ctx); });
    // Two extra frames let a newly opened menu take its size.
    frame();  // a newly opened menu finds its size in the frame after it appears
    frame();
  }
  static ImGuiWindow* window_named(const std::string& part) {
    // Only active windows count, so a closed menu returns null.
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->Active && std::string(w->Name).find(part) != std::string::npos) return w;
    return nullptr;
  }
  // The middle of entry `row` (0 = first) of the open menu.
  static ImVec2 menu_row(ImGuiWindow* menu, int row) {
    // Rows are taken as one font height plus item spacing; check rows are taller, as the View test
    // below computes.
    const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    return ImVec2(menu->Pos.x + 20, menu->Pos.y + menu->WindowPadding.y + line * (row + 0.5f));
  }
};

TEST_F(MenuBarFrames, TheBarOpensItsMenusAndTheirEntriesRun) {
  frame();
  ImGuiWindow* bar = window_named("##menu_bar");
  ASSERT_NE(bar, nullptr);
  const ImRect r = bar->MenuBarRect();
  EXPECT_GE(r.GetHeight(), 1.0f);
  const float y = r.GetCenter().y;
  // Just inside the first title, "File".
  const float x = r.Min.x + ImGui::GetStyle().ItemSpacing.x + 8;
  click(ImVec2(x, y));  // "File"
  ImGuiWindow* menu = window_named("##Menu_00");
  ASSERT_NE(menu, nullptr);
  // Read before the click, so the check below can see that running an entry asks for another
  // frame.
  const auto requests = gui.repaint->request_count();
  click(menu_row(menu, 0));  // "New Project"
  EXPECT_GT(gui.repaint->request_count(), requests);  // a frame to show the closed menu
  EXPECT_EQ(app->status, "New project. Drag an instrument onto the timeline to begin.");
  EXPECT_TRUE(app->project.tracks.empty());
  // Running a command closes the menu, so no window with that name is active.
  EXPECT_EQ(window_named("##Menu_00"), nullptr);  // closed

  // "View" is the fourth title; its check entries leave it open.
  float view_x = r.Min.x + ImGui::GetStyle().ItemSpacing.x;
  const ImGuiStyle& style = ImGui::GetStyle();
  for (const char* title : {"File", "Edit", "Track"})
    view_x += ImGui::CalcTextSize(title).x + style.ItemSpacing.x * 2;
  click(ImVec2(view_x + 8, y));
  menu = window_named("##Menu_00");
  ASSERT_NE(menu, nullptr);
  // Check rows are a full frame high, so the first one's middle is half that height below the
  // padding.
  const float check_row = ImGui::GetFrameHeight() + style.ItemSpacing.y;
  click(ImVec2(menu->Pos.x + menu->WindowPadding.x + 6, menu->Pos.y + menu->WindowPadding.y + check_row / 2));
  EXPECT_FALSE(app->show_browser);
  EXPECT_NE(window_named("##Menu_00"), nullptr);  // still open
}

TEST_F(MenuBarFrames, AnInstrumentDeepInTheTrackMenuAddsItsTrackAndClosesEveryLevel) {
  frame();
  ImGuiWindow* bar = window_named("##menu_bar");
  ASSERT_NE(bar, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Starts at the first title and skips "File" and "Edit" to reach "Track".
  float x = bar->MenuBarRect().Min.x + style.ItemSpacing.x;
  for (const char* title : {"File", "Edit"}) x += ImGui::CalcTextSize(title).x + style.ItemSpacing.x * 2;
  click(ImVec2(x + 8, bar->MenuBarRect().GetCenter().y));  // "Track"
  auto hover = [&](ImVec2 p) {
    ImGui::GetIO().MousePos = p;
    // Three frames let a hovered row open its submenu.
    for (int i = 0; i < 3; ++i) frame();
  };
  ImGuiWindow* track = window_named("##Menu_00");
  ASSERT_NE(track, nullptr);
  hover(menu_row(track, 0));  // "Add Instrument"
  ImGuiWindow* categories = window_named("##Menu_01");
  ASSERT_NE(categories, nullptr);
  // Along the row first, then down the submenu, as a pointer would go.
  hover(ImVec2(categories->Pos.x + 20, menu_row(categories, 0).y));
  hover(menu_row(categories, 3));  // "Basses"
  ImGuiWindow* basses = window_named("##Menu_02");
  ASSERT_NE(basses, nullptr);
  const size_t tracks = app->project.tracks.size();
  // The pointer moves sideways along the "Basses" row into the child menu before going down it.
  hover(ImVec2(basses->Pos.x + 20, menu_row(categories, 3).y));
  click(menu_row(basses, 0));  // "Synth Bass"
  ASSERT_EQ(app->project.tracks.size(), tracks + 1);
  EXPECT_EQ(app->project.tracks.back().instrument, 4);
  // Choosing the instrument closes all three menu levels.
  for (const char* level : {"##Menu_00", "##Menu_01", "##Menu_02"}) EXPECT_EQ(window_named(level), nullptr) << level;
}

}  // namespace
}  // namespace quivertane
