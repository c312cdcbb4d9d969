#pragma once
// What a frame and a command see of the GUI toolkit besides drawing: the typed temporary
// storage and the repaint handle. The shell fills in this frame's input.
#include "platform/repaint.h"
#include "platform/widget_store.h"

namespace quivertane {

struct GuiContext {
  WidgetStore temp;          // per-widget temporary storage under fixed ids
  RepaintHandlePtr repaint;  // thread-safe; cloned into the MIDI callback and the MCP thread
};

}  // namespace quivertane
