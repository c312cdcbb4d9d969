/*
 * Flips the piano roll's pen mode and sets a status line saying how to use or leave it.
 */
#include "edit/pen.h"

namespace quivertane {

void toggle_pen(AppState& app) {
  app.pen_mode = !app.pen_mode;
  app.status = app.pen_mode ? "Pen on: click or drag in the piano roll to draw notes. Pick Grid / Size, "
                              "or just drag. P or Esc to leave."
                            : "Pen off.";
}

}  // namespace quivertane
