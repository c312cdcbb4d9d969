/*
 * Builds the JSON pieces that the tool definitions are assembled from: typed and described
 * property schemas, the track-and-clip pair, the note schema and set_effect's description.
 * tool_definition wraps a name, a description, properties and required names into one definition.
 * mcp_tool_list walks the table from mcp_tools and calls each entry's definition function with
 * that entry's own name, so the list is rebuilt on every call and keeps the table's order.
 */
#include "mcp/tool_catalogue.h"

#include "model/effect_settings.h"

namespace quivertane {

namespace {

// This text becomes the description of the key property in note_schema, so the assistant sees this
// drum map wherever a note schema appears, as it does in add_notes.
const char* const DRUM_MAP_TEXT =
    "MIDI note 0-127, 60 = middle C. On Drum Kit / 808 Kit / Trap Kit / Reggaeton Kit tracks the key "
    "picks the drum: 36 kick, 37 rim, 38 snare, 39 clap, 40 tight snare, 41/43/45/47/48/50 toms, "
    "42 closed hat, 44 pedal hat, 46 open hat, 49/52/55/57 crash, 51/53/59 ride, 54/58 shaker, "
    "56 cowbell (notes outside 36-59 wrap around). Trap Kit: 59 is a long 808 boom and toms are 808 "
    "toms; Reggaeton Kit: toms are congas. Latin Percussion has its own map: 36/38 conga, 37/39 "
    "mute/slap, 40/41 bongo, 42/43 timbale, 44 paila, 45 cowbell, 46/47 guiro, 48 claves, 49 maracas, "
    "50/58 shaker, 51 tambourine, 52/53 agogo, 54 triangle, 55 cabasa, 56 woodblock, 57 clap, 59 tumba";

}  // namespace

Json typed(const char* type) { return Json{{"type", type}}; }

Json described(const char* type, const char* description) {
  return Json{{"type", type}, {"description", description}};
}

Json track_and_clip() { return Json{{"track", typed("integer")}, {"clip", typed("integer")}}; }

std::string set_effect_description() {
  std::string keys;
  // The keys come from a default EffectSettings, so a parameter that effect_param_pairs yields
  // appears here without any change to this text, in the order that function gives them.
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


Json tool_definition(const std::string& name, const std::string& description, Json properties,
                     const std::vector<std::string>& required) {
  // The required names are copied one by one, so an empty vector still gives an empty "required"
  // array rather than no key at all.
  Json req = Json::array();
  for (const auto& r : required) req.push_back(r);
  Json schema = {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(req)}};
  return Json{{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

Json mcp_tool_list() {
  Json list = Json::array();
  for (const McpTool& tool : mcp_tools()) list.push_back(tool.definition(tool.name));
  return list;
}

}  // namespace quivertane
