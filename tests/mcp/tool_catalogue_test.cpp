/*
 * Checks the tool list from mcp_tool_list: the tool names and their order, the shape that every
 * entry and input schema shares, a few fixed description texts, and the whole written list against
 * a file kept with the test data. read_file and tool are small lookup helpers for these
 * comparisons.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mcp/json_io.h"
#include "mcp/tool_catalogue.h"
#include "support/golden.h"

namespace quivertane {
namespace {

// Binary mode keeps line ends byte for byte; a missing file reads as an empty string, which then
// fails the comparison.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Returns the first entry whose name matches. An unknown name gets a reference to a static null
// Json, because a reference to a local would dangle.
const Json& tool(const Json& list, const std::string& name) {
  for (const Json& t : list)
    if (t["name"] == name) return t;
  static const Json none;
  return none;
}

TEST(ToolCatalogue, NamesOrderAndSchemaShape) {
  const Json list = mcp_tool_list();
  std::vector<std::string> names;
  for (const Json& t : list) {
    names.push_back(t["name"]);
    // Each entry has exactly three members, and each schema has exactly type, properties and
    // required.
    EXPECT_EQ(t.size(), 3u);
    const Json& schema = t["inputSchema"];
    EXPECT_EQ(schema.size(), 3u);
    EXPECT_EQ(schema["type"], "object");
    EXPECT_TRUE(schema["properties"].is_object());
    EXPECT_TRUE(schema["required"].is_array());
  }
  const std::vector<std::string> expected = {
      "get_project", "list_instruments", "get_notes", "set_tempo", "add_track", "delete_track", "add_midi_clip",
      "add_notes", "delete_clip", "split_clip", "set_track", "set_effect", "transport", "undo", "redo"};
  EXPECT_EQ(names, expected);
  // Tools that take no arguments still carry an empty properties object and an empty required
  // array.
  for (const char* bare : {"get_project", "list_instruments", "undo", "redo"})
    EXPECT_EQ(write_json(tool(list, bare)["inputSchema"]), "{\"properties\":{},\"required\":[],\"type\":\"object\"}");
  EXPECT_EQ(write_json(list).rfind("[{\"description\":", 0), 0u);
}

TEST(ToolCatalogue, FixedTexts) {
  const Json list = mcp_tool_list();
  // This long text is checked only by its length and its ending, not in full.
  const std::string drum = tool(list, "add_notes")["inputSchema"]["properties"]["notes"]["items"]["properties"]["key"]["description"];
  EXPECT_EQ(drum.size(), 658u);
  EXPECT_EQ(drum.substr(drum.size() - 8), "59 tumba");
  const std::string params = tool(list, "set_effect")["inputSchema"]["properties"]["params"]["description"];
  EXPECT_EQ(params, "e.g. {\"eq.on\":true,\"eq.low\":3,\"reverb.mix\":0.3}");
  EXPECT_EQ(params.size(), 47u);
  EXPECT_EQ(tool(list, "set_effect")["description"],
            "Set effect parameters of a track. Keys: eq.on, eq.low, eq.mid, eq.mid_freq, eq.high, comp.on, "
            "comp.threshold, comp.ratio, comp.attack, comp.release, comp.makeup, reverb.on, reverb.mix, reverb.size, "
            "reverb.damp, delay.on, delay.time, delay.feedback, delay.mix. Booleans: true/false.");
  EXPECT_EQ(write_json(tool(list, "transport")["inputSchema"]["properties"]),
            "{\"action\":{\"enum\":[\"play\",\"pause\",\"stop\",\"rewind\"],\"type\":\"string\"}}");
}

// The golden file is the written tools array; tests/e2e compares the client's listTools with it too.
// After a deliberate catalogue change QUIVERTANE_UPDATE_GOLDEN=1 rewrites it; review the diff.
TEST(ToolCatalogue, MatchesGoldenFile) {
  const std::string path = std::string(QUIVERTANE_TEST_DATA) + "/golden/mcp_tools_list.json";
  // The trailing newline matches the final line end stored in the file.
  const std::string written = write_json(mcp_tool_list()) + "\n";
  // When update_golden() is set, the file is rewritten first, so the comparison below then runs
  // against the new text.
  if (test::update_golden()) std::ofstream(path, std::ios::binary) << written;
  EXPECT_EQ(written, read_file(path));
}

}  // namespace
}  // namespace quivertane
