#pragma once
// The one shape of every edit, whoever asks for it (a key, a menu, a view, the assistant, a
// recording, a file action): check, undo snapshot, change, publish. A refused check changes
// nothing; the command around the change selects what it made and sets the status. Nothing
// outside src/edit/ writes the project (tests/check_project_writes.sh).
//
// Each command has one undo policy of its own, which its declaration states:
// - one undo step: the snapshot once its check has passed (apply_edit, run_edit below);
// - one step per pointer press: a continuous control's command (a fader, a knob, a value
//   field) takes the snapshot at the first change of a press (control_gesture, edit/gesture.h),
//   and a drag's begin command takes it for the frames that follow;
// - no step: the header cards' mute, solo, volume and pan, the tempo field, a recording's
//   take and its clip's growth (the recording's start took the one step for all of it), and
//   open, which empties the history; the loop changes only interface state.
// GUI thread only.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "edit/undo.h"
#include "model/result.h"
#include "state/app_state.h"

namespace quivertane {

// Whether a command sets its status text; some callers keep the status line as it is.
enum class StatusLine : uint8_t { Set, Keep };

// Publishes a copy of the open project to the engine (nothing while there is no engine).
void publish_project(AppState& app);

// No focused note and no selected notes.
void clear_note_selection(AppState& app);

// After a change that removes or replaces tracks or clips: current track back in range,
// a clip selection out of range cleared, the note selection emptied.
void repair_references(AppState& app);

// The checks have passed: one undo snapshot, `change()`, one publish. Returns what the change returns.
template <class Change>
auto apply_edit(AppState& app, Change&& change) -> std::invoke_result_t<Change&> {
  push_undo(app);
  if constexpr (std::is_void_v<std::invoke_result_t<Change&>>) {
    change();
    publish_project(app);
  } else {
    auto result = change();
    publish_project(app);
    return result;
  }
}

// The whole command: when `check` failed, its error and nothing changed; else apply_edit.
template <class Change>
  requires(!std::is_void_v<std::invoke_result_t<Change&>>)
auto run_edit(AppState& app, const Status& check, Change&& change) -> Result<std::invoke_result_t<Change&>> {
  if (!check) return Error{check.error()};
  return apply_edit(app, change);
}

// Same for a change that returns nothing.
template <class Change>
  requires std::is_void_v<std::invoke_result_t<Change&>>
Status run_edit(AppState& app, const Status& check, Change&& change) {
  if (!check) return check;
  apply_edit(app, change);
  return ok_status();
}

}  // namespace quivertane
