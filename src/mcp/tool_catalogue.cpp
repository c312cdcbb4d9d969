#include "mcp/tool_catalogue.h"

#include "model/effect_settings.h"

namespace quivertane {

namespace {

const char* const DRUM_MAP_TEXT =
    "MIDI note 0-127, 60 = middle C. On Drum Kit / 808 Kit / Trap Kit / Reggaeton Kit tracks the key "
    "picks the drum: 36 kick, 37 rim, 38 snare, 39 clap, 40 tight snare, 41/43/45/47/48/50 toms, "
    "42 closed hat, 44 pedal hat, 46 open hat, 49/52/55/57 crash, 51/53/59 ride, 54/58 shaker, "
    "56 cowbell (notes outside 36-59 wrap around). Trap Kit: 59 is a long 808 boom and toms are 808 "
    "toms; Reggaeton Kit: toms are congas. Latin Percussion has its own map: 36/38 conga, 37/39 "
    "mute/slap, 40/41 bongo, 42/43 timbale, 44 paila, 45 cowbell, 46/47 guiro, 48 claves, 49 maracas, "
    "50/58 shaker, 51 tambourine, 52/53 agogo, 54 triangle, 55 cabasa, 56 woodblock, 57 clap, 59 tumba";

Json typed(const char* type) { return Json{{"type", type}}; }

Json described(const char* type, const char* description) {
  return Json{{"type", type}, {"description", description}};
}

Json track_and_clip() { return Json{{"track", typed("integer")}, {"clip", typed("integer")}}; }

std::string set_effect_description() {
  std::string keys;
  for (const auto& [key, value] : effect_param_pairs(EffectSettings{})) {
    if (!keys.empty()) keys += ", ";
    keys += key;
  }
  return "Set effect parameters of a track. Keys: " + keys + ". Booleans: true/false.";
}

Json note_schema() {
  Json properties = {
      {"start", described("number", "beats from the start of the clip")},
      {"length", described("number", "beats")},
      {"key", described("integer", DRUM_MAP_TEXT)},
      {"velocity", described("number", "0.0-1.0, default 0.8")},
  };
  return Json{{"type", "object"},
              {"properties", std::move(properties)},
              {"required", Json::array({"start", "length", "key"})}};
}

}  // namespace

Json tool_definition(const std::string& name, const std::string& description, Json properties,
                     const std::vector<std::string>& required) {
  Json req = Json::array();
  for (const auto& r : required) req.push_back(r);
  Json schema = {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(req)}};
  return Json{{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

Json mcp_tool_list() {
  const Json none = Json::object();
  Json clip_props = {{"track", typed("integer")},
                     {"start", described("number", "beats on the timeline")},
                     {"length", described("number", "beats, default 4")},
                     {"name", typed("string")}};
  Json notes_props = track_and_clip();
  notes_props["notes"] = Json{{"type", "array"}, {"items", note_schema()}};
  Json split_props = track_and_clip();
  split_props["beat"] = typed("number");
  Json mixer_props = {{"track", typed("integer")}, {"volume", typed("number")}, {"pan", typed("number")},
                      {"mute", typed("boolean")},  {"solo", typed("boolean")}};
  Json effect_props = {
      {"track", typed("integer")},
      {"params", described("object", "e.g. {\"eq.on\":true,\"eq.low\":3,\"reverb.mix\":0.3}")}};
  Json action = typed("string");
  action["enum"] = Json::array({"play", "pause", "stop", "rewind"});

  Json list = Json::array();
  list.push_back(tool_definition("get_project", "Tempo, transport state, tracks, clips, mixer and effect settings.",
                                 none, {}));
  list.push_back(tool_definition(
      "list_instruments", "All built-in instruments with their category (including the Drum Kit and 808 Kit).",
      none, {}));
  list.push_back(tool_definition("get_notes", "Notes of a MIDI clip.", track_and_clip(), {"track", "clip"}));
  list.push_back(tool_definition("set_tempo", "Set the tempo (40-240 BPM).", Json{{"bpm", typed("number")}},
                                 {"bpm"}));
  list.push_back(tool_definition("add_track",
                                 "Add an instrument track (name from list_instruments, case-insensitive).",
                                 Json{{"instrument", typed("string")}}, {"instrument"}));
  list.push_back(tool_definition("delete_track", "Delete a track.", Json{{"track", typed("integer")}}, {"track"}));
  list.push_back(tool_definition("add_midi_clip", "Create an empty MIDI clip on an instrument track.",
                                 std::move(clip_props), {"track"}));
  list.push_back(tool_definition("add_notes",
                                 "Add notes to a MIDI clip (the clip grows if needed). For drums use the General "
                                 "MIDI drum keys described in the note schema.",
                                 std::move(notes_props), {"track", "clip", "notes"}));
  list.push_back(tool_definition("delete_clip", "Delete a clip.", track_and_clip(), {"track", "clip"}));
  list.push_back(tool_definition("split_clip", "Split a clip at an absolute timeline position (beats).",
                                 std::move(split_props), {"track", "clip", "beat"}));
  list.push_back(tool_definition("set_track",
                                 "Mixer settings of a track (any of volume 0-1, pan -1..1, mute, solo).",
                                 std::move(mixer_props), {"track"}));
  list.push_back(tool_definition("set_effect", set_effect_description(), std::move(effect_props),
                                 {"track", "params"}));
  list.push_back(tool_definition("transport", "Control playback.", Json{{"action", std::move(action)}},
                                 {"action"}));
  list.push_back(tool_definition("undo", "Undo the last change.", none, {}));
  list.push_back(tool_definition("redo", "Redo.", none, {}));
  return list;
}

}  // namespace quivertane
