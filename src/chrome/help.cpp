/*
 * Builds the fixed texts of the help window: eleven quick-start tips and 39 rows for the shortcut
 * table. Rows and tips that name a command's keys take them from the command table, through keys
 * here and with_keys, so the help shows whatever key text the table holds. Rows that describe
 * gestures are literal text. Both arrays are namespace-scope constants, built once during the
 * program's static initialisation.
 */
#include "chrome/help.h"

#include <initializer_list>

#include "commands/command_table.h"
#include "keyboard/keyboard_layout.h"

namespace quivertane {
namespace {

using enum CommandId;

// The help grid's name for the keys of these commands, joined by `separator`.
std::string keys(std::initializer_list<CommandId> ids, std::string_view separator = " / ") {
  // Each command contributes its help_key_text when that is set, or its key_text otherwise; the
  // separator only goes between names, e.g. {Undo, Redo} gives Undo's text, " / ", then Redo's.
  std::string text;
  for (CommandId id : ids) {
    const Command& c = command(id);
    if (!text.empty()) text += separator;
    text += c.help_key_text.empty() ? c.key_text : c.help_key_text;
  }
  return text;
}

}  // namespace

// Every text exactly as the window shows it; the numbers are part of the tips.
const std::array<std::string, 11> HELP_TIPS{
    "1. Pick a category on the left, then drag an instrument onto the timeline (or click its + button: both add the instrument). Click the star to keep it in your favourites.",
    "2. Double-click an empty lane to create a clip, then add notes in the piano roll.",
    "3. Play any instrument live with the on-screen keyboard, your computer keys or a MIDI keyboard (Track > MIDI Input).",
    with_keys("4. Press {} to play. Drag clips to move them. Use \xC3\x97 on a track to delete it.", {PlayPause}),
    "5. Mixer & Effects tab: volume, pan, EQ, compressor, reverb, delay per track.",
    with_keys("6. Edit clips: Split ({}), trim to playhead ( {} and {} ), cut / copy / paste.",
              {Split, TrimStart, TrimEnd}),
    "7. File > Export to bounce your song to WAV, stems or MIDI.",
    "8. Drums: pick Drum Kit, 808, Trap, Reggaeton Kit or Latin Percussion. The piano roll shows the name of every pad (C2 = kick, D2 = snare...).",
    with_keys("9. Record: select an instrument track and press {} (or the red button). After a 3-beat count-in, what you play becomes a new clip.",
              {Record}),
    "10. Piano roll: drag a rectangle to select several notes, then move, resize, transpose, copy or delete them together. Hold Alt to turn snapping off.",
    with_keys("11. Loop: drag in the thin bar above the timeline to choose the part that repeats, then press {} (or the Loop button). The loop range is saved with the project.",
              {ToggleLoop}),
};

// Rows naming a command's keys take them from the command table; the others name gestures.
const std::array<ShortcutRow, 39> SHORTCUT_ROWS{{
    {keys({PlayPause}), "Play / pause (stops recording)"},
    {keys({Record}), with_keys("Record: count-in, then play; {} or {} to stop", {Record, PlayPause})},
    {keys({Rewind}), "Rewind to start"},
    {keys({Metronome}), "Metronome on / off (right-click it for options)"},
    {keys({ToggleLoop}), "Loop on / off"},
    {keys({LoopSelectedClip}), "Loop the selected clip"},
    {"Drag in the loop bar", "Draw / move / resize the loop (right-click for more)"},
    {piano_letters_text(), "Play notes (piano layout)"},
    {keys({OctaveDown, OctaveUp}), "Keyboard octave down / up"},
    {keys({Undo, Redo}), "Undo / redo"},
    {keys({Copy, Cut, Paste}), "Copy / cut / paste selected notes or clip (at playhead)"},
    {keys({TogglePen}), "Pen (draw / edit) mode on / off"},
    {keys({Escape}), "Leave pen mode, cancel a count-in, deselect notes"},
    {keys({Split}), "Split selected clip at the playhead"},
    {keys({TrimStart, TrimEnd}, "  /  "), "Trim clip start / end to the playhead"},
    {keys({Duplicate}), "Duplicate selected notes (or the selected clip)"},
    {keys({DeleteSelection}), "Delete selected notes (or the selected clip)"},
    {"Drag on empty space (roll)", "Selection rectangle (Shift = add to selection)"},
    {"Shift+click note", "Add / remove a note from the selection"},
    {keys({SelectAllNotes}), "Select all notes"},
    {"Drag note / note edge", "Move / resize the whole selection (Alt = no snap)"},
    {keys({TransposeUp}), "Transpose selected notes by a semitone / an octave"},
    {keys({NudgeEarlier}), "Nudge by one grid step / change note length"},
    {keys({QuantizeNotes}), "Quantize selected notes to the grid"},
    {"V badge on a note", "Hover a note, click V to set its velocity (applies to the selection)"},
    {"Pen + click / drag", "Draw a note (drag sets its length)"},
    {"Double-click (arrow)", "Add a note"},
    {"Pen + drag on a lane", "Draw a clip of any length"},
    {"Ctrl+click clip / note", with_keys("Cut it at the click ({} cuts at the playhead)", {Split})},
    {"Right-click note", "Delete note (or the whole selection)"},
    {"Right-click track", "Change instrument / delete track"},
    {"Drag a track header", "Reorder the tracks (a blue line shows where it goes)"},
    {"Drop an instrument on a track", "Replace its instrument, keeping every clip and note"},
    {"Drop an instrument between tracks", "Insert a new track at that spot (blue line)"},
    {"Click / drag (automation lane)", "Add / move a volume automation point (right-click a point to delete it)"},
    {keys({SaveProject, OpenProject}), "Save / open project"},
    {keys({ImportAudio, ExportMixdown}), "Import audio / export mixdown"},
    {"Pinch or Ctrl+wheel", "Zoom the timeline or piano roll"},
    {keys({Help}), "This window"},
}};

}  // namespace quivertane
