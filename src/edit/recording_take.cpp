/*
 * Updates a MIDI clip while recording and writes its finished take, without undo steps of their
 * own. While recording, the length follows the playhead unpublished; at the stop the notes replace
 * the content and are published.
 */
#include "edit/recording_take.h"

#include <cmath>
#include <string>
#include <utility>

#include "command_keys/command_keys.h"
#include "edit/command.h"

namespace quivertane {

Beat whole_bars(Beat span) {
  // Rounds up to a multiple of 4: span 5 gives ceil(1.25) = 2 bars, 8 beats.
  const Beat bars = std::ceil(span / 4.0) * 4.0;
  // Spans of 4 or less, and a NaN span whose comparison is false, give 4 beats.
  return bars > 4.0 ? bars : 4.0;
}

bool set_recording_clip_length(AppState& app, size_t track, size_t clip, Beat length) {
  Clip* c = clip_at(app.project, track, clip);
  // The negated test also treats a NaN length as unchanged.
  if (!c || !c->is_midi() || !(std::abs(c->length - length) > 0.00001)) return false;
  c->length = length;
  return true;
}

void write_take(AppState& app, size_t track, size_t clip, std::vector<Note> notes) {
  Clip* c = clip_at(app.project, track, clip);
  if (!c || !c->is_midi()) return;
  Beat end = 0;
  for (const Note& n : notes) {
    const Beat e = n.start + n.length;
    if (e > end) end = e;  // a NaN end is passed over
  }
  // An empty take leaves the clip's length as it was.
  if (!notes.empty()) c->length = whole_bars(end);
  // Counted before the notes are moved into the clip.
  const size_t count = notes.size();
  c->content = MidiContent{std::move(notes)};
  publish_project(app);
  app.status =
      "Recording finished. Recorded " + std::to_string(count) + with_keys(" notes. {} to undo.", {CommandId::Undo});
}

}  // namespace quivertane
