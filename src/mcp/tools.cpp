/*
 * Implements the assistant's tools and the argument readers they share. call_tool finds the TOOLS
 * entry with the same name and runs its handler on the project. Each handler reads and checks its
 * arguments first with arg, index_arg, track_arg, clip_arg, number_arg or bool_arg, and returns
 * failure with a text as soon as one is wrong, so an argument error returns before any edit
 * function runs. Only then does the handler call the edit function, whose own Result or Status may
 * still refuse, and wrap the answer with success. The same table also gives the definitions the
 * catalogue builds, so each tool's name, schema and handler sit in one entry.
 */
#include "mcp/tools.h"

#include <algorithm>
#include <string>

#include "edit/clip_ops.h"
#include "edit/track_settings.h"
#include "edit/transport_commands.h"
#include "edit/undo.h"
#include "mcp/json_io.h"
#include "mcp/project_view.h"
#include "mcp/tool_catalogue.h"
#include "model/numeric.h"
#include "text/unicode_lower.h"

namespace quivertane {

namespace {

// Built by index: a JSON value can itself be made from a string, so the variant must be told.
ToolReply success(Json value) {
  return ToolReply{std::variant<Json, std::string>(std::in_place_index<0>, std::move(value))};
}
// Index 1 holds the error text, so ok() on this reply is false.
ToolReply failure(std::string text) {
  return ToolReply{std::variant<Json, std::string>(std::in_place_index<1>, std::move(text))};
}

// The argument `key`, or null when absent or when the arguments are not an object.
const Json* arg(const Json& args, const char* key) {
  // Checked first so that arguments that are not an object make every key read as absent, and each
  // handler then reports its argument as missing.
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Result<size_t> index_arg(const Json& args, const char* key) {
  const Json* v = arg(args, key);
  // Only a JSON unsigned integer passes: a negative number or a float such as 1.0 is refused with
  // the same "missing integer argument" text, naming the key.
  if (!v || !v->is_number_unsigned()) return Error{std::string("missing integer argument '") + key + "'"};
  const uint64_t i = v->get<uint64_t>();
  return static_cast<size_t>(i);
}

const std::string& too_late_text() {
  // Built once on first use; the bound is cast to long so the text reads "must end by beat 10000
  // (...)" rather than showing a fractional part.
  static const std::string text = "must end by beat " + std::to_string(static_cast<long>(MAX_TOOL_BEAT)) +
                                  " (the longest song the assistant may make)";
  return text;
}

Json ok_true() { return Json{{"ok", true}}; }

// The argument `key` when it is a JSON boolean; any other value counts as absent.
std::optional<bool> bool_arg(const Json& args, const char* key) {
  const Json* v = arg(args, key);
  // A string "true" or a number 1 counts as absent here, so set_track passes no value for mute or
  // solo in those cases.
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

ToolReply get_notes(AppState& app, const Json& args) {
  // clip_arg has already bounded both indices, so both subscripts below are in range; notes()
  // gives null for a clip that is not a MIDI clip, which is answered with NOT_MIDI_CLIP.
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  const auto* notes = app.project.tracks[at->first].clips[at->second].notes();
  if (!notes) return failure(NOT_MIDI_CLIP);
  return success(notes_to_json(*notes));
}

ToolReply list_instruments() {
  Json out = Json::array();
  // One entry per row of INSTRUMENTS, in that order, with the name and the category name both as
  // strings.
  for (const InstrumentInfo& info : INSTRUMENTS)
    out.push_back(Json{{"name", std::string(info.name)}, {"category", std::string(category_name(info.category))}});
  return success(std::move(out));
}

ToolReply set_tempo(AppState& app, const Json& args) {
  const auto bpm = number_arg(args, "bpm");
  if (!bpm) return failure("bpm required");
  // Any JSON number is accepted here; the reply reports the value that set_tempo(app, bpm)
  // returns, so if that function changes the number, the reply shows the changed one.
  return success(Json{{"bpm", set_tempo(app, *bpm)}});
}

ToolReply add_track(AppState& app, const Json& args) {
  const Json* text = arg(args, "instrument");
  if (!text || !text->is_string()) return failure("instrument required");
  // The request is lower-cased once, and this lowered text is also what appears in the error
  // message.
  const std::string lowered = unicode_lower(text->get_ref<const std::string&>());
  std::vector<InstrumentId> ids(INSTRUMENT_COUNT);
  for (int i = 0; i < INSTRUMENT_COUNT; ++i) ids[i] = static_cast<InstrumentId>(i);
  // An exact name match over every id wins; only without one is the first name containing the text
  // taken, e.g. "KIT" lowers to "kit" and, unless an instrument is named exactly that, picks the
  // first catalogue name that contains "kit".
  const auto id = find_instrument_containing(find_instrument_exact(ids, lowered), lowered);
  if (!id) return failure("unknown instrument '" + lowered + "', see list_instruments");
  add_track_with_instrument(app, *id);
  // The new track is the last one, so its index is the size minus one; the reply gives the
  // catalogue's spelling of the instrument, not the request's.
  return success(Json{{"track", app.project.tracks.size() - 1}, {"instrument", std::string(instrument_name(*id))}});
}

ToolReply delete_track(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  // track_arg has already refused any index past the end, so remove_track gets an existing track.
  remove_track(app, *t);
  return success(Json{{"deleted", *t}});
}

ToolReply add_midi_clip(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  if (Status s = check_instrument_track(app, *t); !s) return failure(s.error());
  // A missing or non-number start becomes 0 and a negative one is raised to 0; length defaults to
  // 4 beats and is raised to at least 0.25, e.g. 0.1 gives 0.25.
  const Beat start = std::max(number_arg(args, "start").value_or(0.0), 0.0);
  const Beat length = std::max(number_arg(args, "length").value_or(4.0), 0.25);
  const Json* name = arg(args, "name");
  // The end is checked after the clamping; e.g. start 9998 with length 4 ends at 10002 and is
  // refused. The negated form also refuses any sum that does not compare as less or equal.
  if (!(start + length <= MAX_TOOL_BEAT)) return failure("clip " + too_late_text());
  // A missing or non-string name falls back to "Clip"; add_midi_clip may still refuse, and its
  // error text is passed on unchanged.
  auto index = add_midi_clip(app, *t, name && name->is_string() ? name->get<std::string>() : "Clip", start, length);
  if (!index) return failure(index.error());
  return success(Json{{"track", *t}, {"clip", *index}});
}

ToolReply add_notes(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  const auto [t, c] = *at;
  if (Status s = check_midi_clip(app, t, c); !s) return failure(s.error());
  // A reference into the project; nothing changes the tracks before add_notes below, so it stays
  // valid through the loop.
  const Clip& clip = app.project.tracks[t].clips[c];
  const Json* list = arg(args, "notes");
  if (!list || !list->is_array()) return failure("notes array required");
  std::vector<Note> added;
  added.reserve(list->size());
  // Every note is checked before any is added, so one bad note refuses the whole call and the
  // project is left as it was; the prefix names the note's position in the array, e.g. "note 2:
  // key required".
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& e = (*list)[i];
    const std::string prefix = "note " + std::to_string(i) + ": ";
    const auto start = number_arg(e, "start");
    if (!start) return failure(prefix + "start required");
    const auto length = number_arg(e, "length");
    if (!length) return failure(prefix + "length required");
    const auto key = number_arg(e, "key");
    if (!key) return failure(prefix + "key required");
    Note n;
    n.start = std::max(*start, 0.0);
    n.length = std::max(*length, 0.0625);
    // start is raised to 0, length to at least 0.0625 beats, and key is clamped to 0-127 and then
    // truncated by the cast, so 60.7 becomes 60; velocity defaults to 0.8 and is clamped to 0-1.
    n.key = static_cast<uint8_t>(std::clamp(*key, 0.0, 127.0));
    n.velocity = static_cast<float>(std::clamp(number_arg(e, "velocity").value_or(0.8), 0.0, 1.0));
    // The end is measured on the timeline as clip start plus note end, e.g. a clip at beat 9996
    // with a note at 2 lasting 4 ends at 10002 and is refused.
    if (!(clip.start + n.start + n.length <= MAX_TOOL_BEAT)) return failure(prefix + too_late_text());
    added.push_back(n);
  }
  // The edit-layer add_notes, which takes the checked notes and returns how many it added.
  auto count = add_notes(app, t, c, added);
  if (!count) return failure(count.error());
  return success(Json{{"added", *count}});
}

ToolReply delete_clip(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  if (Status s = delete_clip(app, at->first, at->second); !s) return failure(s.error());
  return success(Json{{"deleted", at->second}});
}

ToolReply split_clip(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  const auto beat = number_arg(args, "beat");
  if (!beat) return failure("beat required");
  // The beat is a timeline position, not a position within the clip; split_clip_at decides whether
  // it falls inside the clip. The reply reports the original index as left and the returned index
  // as right.
  auto right = split_clip_at(app, at->first, at->second, *beat);
  if (!right) return failure(right.error());
  return success(Json{{"left", at->second}, {"right", *right}});
}

ToolReply set_track(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  // Each setting is optional: an absent or wrongly typed value is passed as empty, so one call can
  // change only the volume.
  const TrackMixChange change{number_arg(args, "volume"), number_arg(args, "pan"), bool_arg(args, "mute"),
                              bool_arg(args, "solo")};
  // A false from set_track_mix is answered as NO_SUCH_TRACK; on success the reply is the whole
  // project, not just this track.
  if (!set_track_mix(app, *t, change)) return failure(NO_SUCH_TRACK);
  return success(project_json(app));
}

ToolReply set_effect(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  const Json* params = arg(args, "params");
  if (!params || !params->is_object()) return failure("params object required");
  // Works on a copy, so an ill-typed or unknown key refuses the call before set_track_effects is
  // reached, and keys already applied to the copy are dropped.
  EffectSettings settings = app.project.tracks[*t].effect_settings;
  for (auto it = params->begin(); it != params->end(); ++it) {
    double value;
    // Booleans become 1.0 and 0.0, so {"eq.on":true} sets the same value as {"eq.on":1}.
    if (it->is_number()) value = it->get<double>();
    else if (it->is_boolean()) value = it->get<bool>() ? 1.0 : 0.0;
    else return failure("'" + it.key() + "' must be a number or boolean");
    if (!set_effect_param(settings, it.key(), value)) return failure("unknown effect parameter '" + it.key() + "'");
  }
  if (!set_track_effects(app, *t, settings)) return failure(NO_SUCH_TRACK);
  return success(ok_true());
}

ToolReply transport(AppState& app, const Json& args) {
  const Json* a = arg(args, "action");
  // A missing or non-string action becomes empty and is refused as an unknown action with empty
  // quotes.
  const std::string action = a && a->is_string() ? a->get<std::string>() : std::string();
  TransportAction act;
  if (action == "play") act = TransportAction::Play;
  else if (action == "pause") act = TransportAction::Pause;
  else if (action == "stop") act = TransportAction::Stop;
  else if (action == "rewind") act = TransportAction::Rewind;
  else return failure("unknown action '" + action + "'");
  run_transport(app, act);
  return success(ok_true());
}

// Each tool once: its name, the definition the assistant is shown, and the handler that runs it.
// Kept in the catalogue's order.
constexpr McpTool TOOLS[] = {
    {"get_project",
     [](const char* n) {
       // Capture-free lambdas convert to the plain function pointers McpTool holds, which lets the
       // table be constexpr.
       return tool_definition(n, "Tempo, transport state, tracks, clips, mixer and effect settings.",
                              Json::object(), {});
     },
     [](AppState& app, const Json&) { return success(project_json(app)); }},
    {"list_instruments",
     [](const char* n) {
       return tool_definition(
           n, "All built-in instruments with their category (including the Drum Kit and 808 Kit).", Json::object(),
           {});
     },
     [](AppState&, const Json&) { return list_instruments(); }},
    {"get_notes",
     [](const char* n) { return tool_definition(n, "Notes of a MIDI clip.", track_and_clip(), {"track", "clip"}); },
     get_notes},
    {"set_tempo",
     [](const char* n) {
       return tool_definition(n, "Set the tempo (40-240 BPM).", Json{{"bpm", typed("number")}}, {"bpm"});
     },
     set_tempo},
    {"add_track",
     [](const char* n) {
       return tool_definition(n, "Add an instrument track (name from list_instruments, case-insensitive).",
                              Json{{"instrument", typed("string")}}, {"instrument"});
     },
     add_track},
    {"delete_track",
     [](const char* n) {
       return tool_definition(n, "Delete a track.", Json{{"track", typed("integer")}}, {"track"});
     },
     delete_track},
    {"add_midi_clip",
     [](const char* n) {
       Json props = {{"track", typed("integer")},
                     {"start", described("number", "beats on the timeline")},
                     {"length", described("number", "beats, default 4")},
                     {"name", typed("string")}};
       // Only the track is required; start, length and name fall back to their defaults in the
       // handler.
       return tool_definition(n, "Create an empty MIDI clip on an instrument track.", std::move(props), {"track"});
     },
     add_midi_clip},
    {"add_notes",
     [](const char* n) {
       Json props = track_and_clip();
       // The notes property is an array whose items each follow note_schema, which also carries
       // the drum map as the description of the key.
       props["notes"] = Json{{"type", "array"}, {"items", note_schema()}};
       return tool_definition(n,
                              "Add notes to a MIDI clip (the clip grows if needed). For drums use the General "
                              "MIDI drum keys described in the note schema.",
                              std::move(props), {"track", "clip", "notes"});
     },
     add_notes},
    {"delete_clip",
     [](const char* n) { return tool_definition(n, "Delete a clip.", track_and_clip(), {"track", "clip"}); },
     delete_clip},
    {"split_clip",
     [](const char* n) {
       Json props = track_and_clip();
       props["beat"] = typed("number");
       return tool_definition(n, "Split a clip at an absolute timeline position (beats).", std::move(props),
                              {"track", "clip", "beat"});
     },
     split_clip},
    {"set_track",
     [](const char* n) {
       Json props = {{"track", typed("integer")}, {"volume", typed("number")}, {"pan", typed("number")},
                     {"mute", typed("boolean")},  {"solo", typed("boolean")}};
       return tool_definition(n, "Mixer settings of a track (any of volume 0-1, pan -1..1, mute, solo).",
                              std::move(props), {"track"});
     },
     set_track},
    {"set_effect",
     [](const char* n) {
       Json props = {{"track", typed("integer")},
                     {"params", described("object", "e.g. {\"eq.on\":true,\"eq.low\":3,\"reverb.mix\":0.3}")}};
       // The description is recomputed from the effect keys each time the definition is built.
       return tool_definition(n, set_effect_description(), std::move(props), {"track", "params"});
     },
     set_effect},
    {"transport",
     [](const char* n) {
       Json action = typed("string");
       action["enum"] = Json::array({"play", "pause", "stop", "rewind"});
       return tool_definition(n, "Control playback.", Json{{"action", std::move(action)}}, {"action"});
     },
     transport},
    {"undo", [](const char* n) { return tool_definition(n, "Undo the last change.", Json::object(), {}); },
     [](AppState& app, const Json&) {
       // The reply is {"ok":true} whatever undo did, including when there was nothing to undo.
       undo(app);
       return success(ok_true());
     }},
    {"redo", [](const char* n) { return tool_definition(n, "Redo.", Json::object(), {}); },
     [](AppState& app, const Json&) {
       redo(app);
       return success(ok_true());
     }},
};

}  // namespace

Result<size_t> track_arg(const Json& args, size_t track_count) {
  auto t = index_arg(args, "track");
  // An error from index_arg is passed on as it is.
  if (!t) return t;
  // e.g. track 3 with 3 tracks gives "track 3 does not exist (there are 3 tracks)".
  if (*t >= track_count)
    return Error{"track " + std::to_string(*t) + " does not exist (there are " + std::to_string(track_count) +
                 " tracks)"};
  return t;
}

Result<std::pair<size_t, size_t>> clip_arg(const std::vector<Track>& tracks, const Json& args) {
  auto t = track_arg(args, tracks.size());
  // The track is checked before the clip is read, so a bad track is reported even when the clip
  // index is also wrong.
  if (!t) return Error{t.error()};
  auto c = index_arg(args, "clip");
  if (!c) return Error{c.error()};
  // tracks[*t] is in range because track_arg has already bounded *t against tracks.size().
  if (*c >= tracks[*t].clips.size())
    return Error{"clip " + std::to_string(*c) + " does not exist on track " + std::to_string(*t)};
  return std::pair{*t, *c};
}

std::optional<double> number_arg(const Json& args, const char* key) {
  const Json* v = arg(args, key);
  // Integers and floats alike: 4 comes back as 4.0, while a string "4" counts as absent.
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<InstrumentId> find_instrument_exact(const std::vector<InstrumentId>& ids, std::string_view lowered) {
  for (InstrumentId id : ids)
    if (id < INSTRUMENT_COUNT && unicode_lower(instrument_name(id)) == lowered) return id;
  return std::nullopt;
}

std::optional<InstrumentId> find_instrument_containing(std::optional<InstrumentId> exact, std::string_view lowered) {
  if (exact) return exact;
  // Containment is tried only when the exact search found nothing, over every id in catalogue
  // order, so when two names contain the text the earlier one wins.
  for (int id = 0; id < INSTRUMENT_COUNT; ++id)
    if (unicode_lower(instrument_name(static_cast<InstrumentId>(id))).find(lowered) != std::string::npos)
      return static_cast<InstrumentId>(id);
  return std::nullopt;
}

std::span<const McpTool> mcp_tools() { return TOOLS; }

ToolReply call_tool(AppState& app, const std::string& name, const Json& args) {
  // An exact, case-sensitive comparison against each name; an unmatched name is answered with an
  // error reply.
  for (const McpTool& tool : mcp_tools())
    if (name == tool.name) return tool.run(app, args);
  return failure("unknown tool '" + name + "'");
}

}  // namespace quivertane
