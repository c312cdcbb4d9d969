#pragma once
// The "Mixer & Effects" page of the bottom panel: a channel strip per track, the master
// column with spectrum and meters, and the effects panel of the current track.
#include <cstddef>

#include "state/app_state.h"
#include "platform/gui_context.h"

namespace quivertane {

// The whole page for one frame, `width` x `height` from the cursor; needs at least one track.
void mixer_page(AppState& app, GuiContext& ctx, size_t tracks, float width, float height,
                AnalyzerBuffer* analyzer);
// The text in place of the page when the project has no tracks, centred across `width`.
void no_tracks_message(float width);
// The strips of tracks 0 .. n-1, left to right; each strip's change is applied before the next.
void channel_strips(AppState& app, GuiContext& ctx, size_t tracks);
// Inside a row that scrolls sideways: the wheel over it scrolls it.
void wheel_scrolls_row();
// The effects of track min(current_track, last): header, four sections of knobs, reset.
void effects_panel(AppState& app, GuiContext& ctx, float height);

}  // namespace quivertane
