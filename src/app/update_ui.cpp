#include "app/update.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/frame_steps.h"
#include "app/instrument_drop.h"
#include "app/popup_escape.h"
#include "app/shortcuts.h"
#include "chrome/help.h"
#include "widgets/imgui_colors.h"
#include "app/panels.h"
#include "edit/loop.h"
#include "files/audio_actions.h"
#include "keyboard/live_notes.h"
#include "mcp/tools.h"
#include "record/count_in_overlay.h"
#include "record/recording.h"

namespace quivertane {

void help_window_step(AppState& app) {
  if (!app.help_open) return;
  bool open = true;
  ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_FirstUseEver);
  // Windows have a darker outline than widgets; the border is drawn inside Begin.
  ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(WINDOW_STROKE));
  const bool visible = ImGui::Begin("Quivertane Help", &open, ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
  if (visible) help_window();
  ImGui::End();
  app.help_open = open;
}

namespace {

// A pointer button went down in this frame's input.
bool pointer_pressed() {
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
    if (ImGui::IsMouseClicked(b)) return true;
  return false;
}

// A text field holds the keyboard focus after this frame's widgets; the toolkit's own flag
// only says so from the next frame on.
bool text_field_focused_now() { return GImGui->WantTextInputNextFrame == 1; }

}  // namespace

void update_app(AppState& app, GuiContext& ctx) {
  RepaintHandle* repaint = ctx.repaint.get();
  // A stream lost since the last frame: dropped, its error shown, the transport stopped.
  take_lost_streams(app);
  // 1-2. Engine state in, loop region out.
  read_engine_state(app);
  const LoopState loop = load_loop_state(ctx);
  push_loop_region(app, loop.enabled, loop.start, loop.end);
  // 3. Metronome.
  sync_metronome(app);
  // 4. Repaint policy.
  if (repaint) request_repaint_unless_idle(app, *repaint);
  // 5. MIDI input into live notes.
  drain_midi_input(app, LiveNoteFns{live_note_on, live_note_off});
  // 6-7. The recording clip follows the playhead; the count-in clicks and ends.
  const RecordClock::time_point now = RecordClock::now();
  if (update_recording_clip(app) && repaint) repaint->request_repaint();
  if (run_count_in(app, now) && repaint) repaint->request_repaint();
  // 8. MCP requests.
  run_mcp_requests(app, call_tool);
  // 9. Count-in overlay; a click on it cancels the count-in.
  draw_count_in_overlay(app, now);
  // 10. MCP keep-alive.
  if (repaint) mcp_keep_alive(app, *repaint);
  // 11. Dropped files.
  import_first_dropped_file(app, ctx.input.dropped, import_audio_file);
  // Esc with a menu or popup open only closes it: the keys below no longer see that press.
  escape_closes_popups(app, ctx);
  // 12. Keyboard shortcuts and computer-key notes; while a text field is being edited only
  // the releases of held note letters get through. A click in the same input may focus a
  // text field when the panels are laid out, and that field then takes the keys as typing:
  // the keys wait for the layout, so that this frame's focus decides.
  const bool deferred_keys = pointer_pressed();
  if (!deferred_keys) handle_keys(app, ctx);
  // 13. Panels.
  layout_panels_step(app, ctx);
  // 14. Help window.
  help_window_step(app);
  if (deferred_keys) {
    ctx.input.text_input_active = text_field_focused_now();
    handle_keys(app, ctx);
  }
  // 15. Instrument drag: the card at the pointer, and the drop on a release.
  instrument_drag_step(app, ctx);
}

}  // namespace quivertane
