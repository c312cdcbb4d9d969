#pragma once
// Changing the instrument a track plays, as an instrument dropped onto a track does.
#include <cstddef>

#include "state/app_state.h"
#include "model/instruments.h"

namespace quivertane {

// Gives track `index` instrument `id`, keeping its clips and notes; a track still named after
// its old instrument takes the new one's name. Undoable; nothing for a missing track or an id past the catalogue.
void set_track_instrument(AppState& app, size_t index, InstrumentId id);

}  // namespace quivertane
