#include "edit/track_instrument.h"

#include <string>

#include "edit/command.h"
#include "edit/undo.h"

namespace quivertane {

void set_track_instrument(AppState& app, size_t index, InstrumentId id) {
  // An id past the catalogue names no instrument (and no name to look up).
  if (index >= app.project.tracks.size() || id >= INSTRUMENT_COUNT) return;
  apply_edit(app, [&] {
    Track& track = app.project.tracks[index];
    // A name the user chose stays; a name that only said the instrument follows it. An audio
    // track has no catalogue name to compare with.
    if (track.instrument < INSTRUMENT_COUNT && track.name == instrument_name(track.instrument))
      track.name = std::string(instrument_name(id));
    track.instrument = id;
    app.current_track = index;
  });
  app.status = "Instrument changed to " + std::string(instrument_name(id)) + " - notes and clips are kept.";
}

}  // namespace quivertane
