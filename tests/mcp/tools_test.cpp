/*
 * Exercises call_tool, which runs a named tool on an AppState with parsed JSON arguments and
 * returns either a Json result or an error text. A refused call must return an exact message and
 * leave every observed part of the app untouched. An accepted edit must add one undo snapshot,
 * clear the redo history, and hand the edited project to the audio engine. Further tests cover the
 * read-only tools, transport actions, a chain of edits undone and redone back to identical project
 * text, how deleting a track affects a record count-in, and the instrument lookup helpers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit/clip_ops.h"
#include "mcp/json_io.h"
#include "mcp/project_view.h"
#include "mcp/tools.h"
#include "support/project_equality.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using Setup = std::function<void(AppState&)>;

// Everything a tool may touch; a refused call must leave all of it as it was.
struct Observed {
  Project project;
  // Undo and redo history is compared by depth only.
  size_t undo_depth, redo_depth;
  Selection selection;
  size_t current_track;
  std::optional<size_t> focused_note;
  std::vector<size_t> selected_notes;
  std::string status;
  Beat timeline_scroll;
  // Position and the playing flag are read from the audio engine rather than the app, so a change
  // made straight to the engine also shows up.
  uint64_t position;
  bool engine_playing;
  // Only which alternative record holds is compared, via index(), not that alternative's contents.
  size_t record_state;
  // The defaulted equality compares every member, so a single changed field fails the check.
  bool operator==(const Observed&) const = default;
};

Observed observe(const AppState& app) {
  return {app.project, app.undo_stack.size(), app.redo_stack.size(), app.selection, app.current_track,
          app.focused_note, app.selected_notes, app.status, app.timeline_scroll,
          app.audio_output.engine->position, app.audio_output.engine->playing, app.record.index()};
}

// Turns a reply into one comparable string: the written Json on success, or "ERROR " followed by
// the message on refusal.
std::string text_of(const ToolReply& r) {
  return r.ok() ? write_json(std::get<Json>(r.result)) : "ERROR " + std::get<std::string>(r.result);
}

// The parse result is dereferenced unchecked, so every args literal in these tests must be valid
// JSON.
ToolReply call(AppState& app, const std::string& tool, const char* args) {
  return call_tool(app, tool, *parse_json_text(args));
}

// Appends an audio track at index tracks.size(), which is 3 on the test app, with one clip at beat
// 2. This gives the test a track that is not an instrument track.
void add_audio_track(AppState& app) {
  Track t = new_track("Voice", AUDIO_TRACK, app.project.tracks.size());
  t.clips.push_back(make_audio_clip("Take", 2.0, make_audio_buffer(AudioSamples(88200, 0.1f))));
  app.project.tracks.push_back(std::move(t));
}
void no_tracks(AppState& app) { app.project.tracks.clear(); }
// Track 0 starts with one clip; this adds n - 1 more four-beat clips at beats 16, 32, 48 and so
// on, so the track ends with n clips.
void clips_on_track0(AppState& app, int n) {
  for (int i = 1; i < n; ++i) app.project.tracks[0].clips.push_back(make_midi_clip("More", 16.0 * i, 4.0));
}

// Describes one refused call: the tool name, the argument text, the expected message without the
// "ERROR " prefix, and an optional setup to run on the fresh app first.
struct Refusal {
  const char* tool;
  const char* args;
  const char* error;
  Setup setup = nullptr;
};

TEST(McpTools, RefusedCallsAnswerTheExactTextAndChangeNothing) {
  // An integer argument must be a non-negative JSON integer. 1.0, 1e0, a negative number, a
  // string, null or true all count as missing. An index equal to the track count is out of range,
  // even the uint64 maximum, and the message gives the count. An instrument name is lowercased
  // with Unicode case rules, spaces kept, before it is echoed. Ends past beat 10000 are refused,
  // even when start is 1e300. A split beat is snapped first (2.1 splits at 2.0 below), so 2.0005
  // lands on the audio clip's start at beat 2. set_effect checks every entry before applying any,
  // so the valid eq.low stays unapplied.
  const Refusal cases[] = {
      {"Get_project", "{}", "unknown tool 'Get_project'"},
      {"", "{}", "unknown tool ''"},
      {"get_project ", "{}", "unknown tool 'get_project '"},
      {"get_notes", "{}", "missing integer argument 'track'"},
      {"get_notes", "[0,0]", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":1.0,\"clip\":0}", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":1e0,\"clip\":0}", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":-1,\"clip\":0}", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":\"1\",\"clip\":0}", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":null,\"clip\":0}", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":true,\"clip\":0}", "missing integer argument 'track'"},
      {"get_notes", "{\"track\":3,\"clip\":0}", "track 3 does not exist (there are 3 tracks)"},
      {"get_notes", "{\"track\":0,\"clip\":0}", "track 0 does not exist (there are 0 tracks)", no_tracks},
      {"get_notes", "{\"track\":18446744073709551615,\"clip\":0}",
       "track 18446744073709551615 does not exist (there are 3 tracks)"},
      {"get_notes", "{\"track\":0}", "missing integer argument 'clip'"},
      {"get_notes", "{\"track\":0,\"clip\":1}", "clip 1 does not exist on track 0"},
      {"get_notes", "{\"track\":3,\"clip\":0}", "not a MIDI clip", add_audio_track},
      {"set_tempo", "{}", "bpm required"},
      {"set_tempo", "{\"bpm\":\"120\"}", "bpm required"},
      {"add_track", "{}", "instrument required"},
      {"add_track", "{\"instrument\":3}", "instrument required"},
      {"add_track", "{\"instrument\":\"Tuba\"}", "unknown instrument 'tuba', see list_instruments"},
      {"add_track", "{\"instrument\":\"\xC3\x84RGER \xD0\x96 \xC4\xB0\"}",
       "unknown instrument '\xC3\xA4rger \xD0\xB6 i\xCC\x87', see list_instruments"},
      // A capital sigma ending a word lowers to the final form; elsewhere to the plain one.
      {"add_track", "{\"instrument\":\"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3 \xCE\xA3\"}",
       "unknown instrument '\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82 \xCF\x83', see list_instruments"},
      {"add_track", "{\"instrument\":\"piano \"}", "unknown instrument 'piano ', see list_instruments"},
      {"delete_track", "{\"track\":3}", "track 3 does not exist (there are 3 tracks)"},
      {"add_midi_clip", "{\"track\":3}", "track is not an instrument track", add_audio_track},
      {"add_midi_clip", "{\"track\":0,\"start\":1e300}",
       "clip must end by beat 10000 (the longest song the assistant may make)"},
      {"add_midi_clip", "{\"track\":0,\"start\":9999,\"length\":2}",
       "clip must end by beat 10000 (the longest song the assistant may make)"},
      {"add_notes", "{\"track\":3,\"clip\":0,\"notes\":[]}", "not a MIDI clip", add_audio_track},
      {"add_notes", "{\"track\":0,\"clip\":0}", "notes array required"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":{}}", "notes array required"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[5]}", "note 0: start required"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[{\"start\":0,\"length\":1,\"key\":60},{\"start\":1,\"key\":62}]}",
       "note 1: length required"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[{\"start\":0,\"length\":1,\"key\":\"C4\"}]}", "note 0: key required"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[{\"start\":\"0\",\"length\":1,\"key\":60}]}", "note 0: start required"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[{\"start\":0,\"length\":1,\"key\":60},{\"start\":9990,\"length\":20,\"key\":60}]}",
       "note 1: must end by beat 10000 (the longest song the assistant may make)"},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[{\"start\":0,\"length\":1e308,\"key\":60}]}",
       "note 0: must end by beat 10000 (the longest song the assistant may make)"},
      {"delete_clip", "{\"track\":0,\"clip\":1}", "clip 1 does not exist on track 0"},
      {"split_clip", "{\"track\":0,\"clip\":0}", "beat required"},
      {"split_clip", "{\"track\":0,\"clip\":0,\"beat\":0}", "the playhead is not inside the clip"},
      {"split_clip", "{\"track\":0,\"clip\":0,\"beat\":16}", "the playhead is not inside the clip"},
      {"split_clip", "{\"track\":0,\"clip\":0,\"beat\":15.9}", "the playhead is not inside the clip"},
      {"split_clip", "{\"track\":0,\"clip\":0,\"beat\":-4}", "the playhead is not inside the clip"},
      {"split_clip", "{\"track\":3,\"clip\":0,\"beat\":2.0005}", "the playhead is not inside the clip", add_audio_track},
      {"set_track", "{\"volume\":1}", "missing integer argument 'track'"},
      {"set_effect", "{\"track\":0}", "params object required"},
      {"set_effect", "{\"track\":0,\"params\":[1]}", "params object required"},
      {"set_effect", "{\"track\":0,\"params\":{\"comp.x\":\"on\",\"eq.low\":3}}", "'comp.x' must be a number or boolean"},
      {"set_effect", "{\"track\":0,\"params\":{\"eq.low\":3,\"zzz\":1}}", "unknown effect parameter 'zzz'"},
      {"set_effect", "{\"track\":0,\"params\":{\"eq.low\":3,\"eq.mid\":null}}", "'eq.mid' must be a number or boolean"},
      {"transport", "{\"action\":\"PLAY\"}", "unknown action 'PLAY'"},
      {"transport", "{}", "unknown action ''"},
      {"transport", "{\"action\":1}", "unknown action ''"},
  };
  // Each case gets a fresh app with a marker status, so a refusal that still wrote a status would
  // show up as a change.
  for (const Refusal& c : cases) {
    auto app = test::make_test_app();
    app->status = "before";
    if (c.setup) c.setup(*app);
    const Observed before = observe(*app);
    const ToolReply reply = call(*app, c.tool, c.args);
    EXPECT_EQ(text_of(reply), std::string("ERROR ") + c.error) << c.tool << " " << c.args;
    EXPECT_TRUE(observe(*app) == before) << c.tool << " " << c.args << " changed the state";
  }
}

// Describes one accepted call: the expected reply text (null checks only ok()), an optional check
// of the app afterwards, and an optional setup.
struct Success {
  const char* tool;
  const char* args;
  const char* reply;
  std::function<void(const AppState&)> check = nullptr;
  Setup setup = nullptr;
};

// Indexes with [] and no bounds check, so callers must pass existing indices.
const Clip& clip(const AppState& app, size_t t, size_t c) { return app.project.tracks[t].clips[c]; }

TEST(McpTools, EditsReplyAndChangeTheSongLikeTheEditor) {
  // Out-of-range values are clamped, not refused. bpm goes to 40..240, volume is capped at 1.0 and
  // pan at -1.0, eq.low at 15, keys to 0..127 and velocity to 1.0. Negative starts become 0, a
  // clip length of 0.1 becomes 0.25, and a note length of 0 becomes 0.0625. A value of the wrong
  // type falls back to a default: a string clip length gives 4, a string velocity gives 0.8, a
  // string mute leaves it false, and an empty instrument picks Grand Piano. A note ending past its
  // clip grows the clip to whole bars, so a note ending at 6 makes a four-beat clip 8 beats long.
  const Success cases[] = {
      {"set_tempo", "{\"bpm\":300}", "{\"bpm\":240.0}", [](const AppState& a) { EXPECT_EQ(a.project.bpm, 240.0); }},
      {"set_tempo", "{\"bpm\":10}", "{\"bpm\":40.0}"},
      {"set_tempo", "{\"bpm\":120}", "{\"bpm\":120.0}",
       // The playhead stays on its beat: beat 4 at 120 bpm and 44100 Hz is frame 88200.
       [](const AppState& a) { EXPECT_EQ(a.audio_output.engine->position, 88200u); },
       [](AppState& a) { a.playhead = 4.0; }},
      {"add_track", "{\"instrument\":\"\"}", "{\"instrument\":\"Grand Piano\",\"track\":3}",
       [](const AppState& a) {
         // The new track becomes current, and any clip selection is dropped.
         EXPECT_EQ(a.current_track, 3u);
         EXPECT_FALSE(a.selection.has_clip);
         EXPECT_EQ(a.status, "Added track: Grand Piano. Double-click its lane to create a clip.");
         EXPECT_TRUE(a.project.tracks[3].clips.empty());
       }},
      {"add_track", "{\"instrument\":\"808\"}", "{\"instrument\":\"808 Kit\",\"track\":3}"},
      {"add_track", "{\"instrument\":\"808 KIT\"}", "{\"instrument\":\"808 Kit\",\"track\":3}"},
      {"add_track", "{\"instrument\":\"KiT\"}", "{\"instrument\":\"Drum Kit\",\"track\":3}"},
      {"add_track", "{\"instrument\":\"bass\"}", "{\"instrument\":\"Synth Bass\",\"track\":3}"},
      {"add_track", "{\"instrument\":\"pad\"}", "{\"instrument\":\"Strings Pad\",\"track\":3}"},
      {"add_track", "{\"instrument\":\"electric\"}", "{\"instrument\":\"Electric Piano\",\"track\":3}"},
      {"delete_track", "{\"track\":1}", "{\"deleted\":1}",
       [](const AppState& a) {
         // Deleting track 1 moves the later track down to index 1, and the current track, which
         // was 2, follows it to 1.
         EXPECT_EQ(a.project.tracks.size(), 2u);
         EXPECT_EQ(a.project.tracks[1].name, "Reggaeton Kit");
         EXPECT_EQ(a.current_track, 1u);
         EXPECT_EQ(a.status, "Track deleted (Ctrl+Z to undo)");
       },
       [](AppState& a) { a.current_track = 2; }},
      {"add_midi_clip", "{\"track\":1,\"length\":0.1,\"start\":-3}", "{\"clip\":1,\"track\":1}",
       [](const AppState& a) {
         // Start -3 is clamped to 0 and length 0.1 is raised to 0.25; the new empty clip is
         // selected, and its track becomes current.
         const Clip& c = clip(a, 1, 1);
         EXPECT_EQ(c.name, "Clip");
         EXPECT_EQ(c.start, 0.0);
         EXPECT_EQ(c.length, 0.25);
         EXPECT_TRUE(c.is_midi() && c.notes()->empty());
         EXPECT_EQ(a.selection, Selection::clip_at(1, 1));
         EXPECT_EQ(a.current_track, 1u);
       }},
      {"add_midi_clip", "{\"track\":0,\"start\":32,\"name\":\"\",\"length\":\"8\"}", "{\"clip\":1,\"track\":0}",
       [](const AppState& a) {
         // An empty name is kept as given, while the string length falls back to 4 beats.
         EXPECT_EQ(clip(a, 0, 1).name, "");
         EXPECT_EQ(clip(a, 0, 1).start, 32.0);
         EXPECT_EQ(clip(a, 0, 1).length, 4.0);
       }},
      {"add_notes", "{\"track\":0,\"clip\":0,\"notes\":[]}", "{\"added\":0}",
       [](const AppState& a) { EXPECT_EQ(clip(a, 0, 0).notes()->size(), 12u); }},
      {"add_notes",
       "{\"track\":0,\"clip\":0,\"notes\":[{\"start\":17,\"length\":1,\"key\":60.7},"
       "{\"start\":-1,\"length\":0,\"key\":-3,\"velocity\":2},{\"start\":1,\"length\":1,\"key\":200,\"velocity\":\"loud\"}]}",
       "{\"added\":3}",
       [](const AppState& a) {
         // The three notes follow the existing 12. Key 60.7 truncates to 60 with the default
         // velocity 0.8. Start -1, length 0, key -3 and velocity 2 become 0, 0.0625, 0 and 1.0.
         // Key 200 becomes 127, and the non-numeric velocity falls back to 0.8.
         const Clip& c = clip(a, 0, 0);
         EXPECT_EQ(c.length, 20.0);  // grown to whole bars around the note ending at 18
         ASSERT_EQ(c.notes()->size(), 15u);
         EXPECT_EQ((*c.notes())[12], (Note{17.0, 1.0, 0.8f, 60}));
         EXPECT_EQ((*c.notes())[13], (Note{0.0, 0.0625, 1.0f, 0}));
         EXPECT_EQ((*c.notes())[14], (Note{1.0, 1.0, 0.8f, 127}));
         EXPECT_EQ(a.selection, Selection::clip_at(0, 0));
       }},
      {"add_notes", "{\"track\":0,\"clip\":1,\"notes\":[{\"start\":5,\"length\":1,\"key\":60}]}", "{\"added\":1}",
       [](const AppState& a) { EXPECT_EQ(clip(a, 0, 1).length, 8.0); }, [](AppState& a) { clips_on_track0(a, 2); }},
      {"delete_clip", "{\"track\":0,\"clip\":0}", "{\"deleted\":0}",
       [](const AppState& a) {
         // The selected index is kept rather than shifted, so it now points at a different clip;
         // the focused and selected notes are cleared.
         EXPECT_EQ(a.selection, Selection::clip_at(0, 2));  // now the clip that was index 3
         EXPECT_EQ(clip(a, 0, 2).start, 48.0);
         EXPECT_FALSE(a.focused_note);
         EXPECT_TRUE(a.selected_notes.empty());
       },
       [](AppState& a) {
         clips_on_track0(a, 4);
         a.selection = Selection::clip_at(0, 2);
         a.focused_note = 0;
         a.selected_notes = {0};
       }},
      {"delete_clip", "{\"track\":0,\"clip\":0}", "{\"deleted\":0}",
       [](const AppState& a) { EXPECT_FALSE(a.selection.has_clip); },
       [](AppState& a) {
         // With three clips, deleting one leaves index 2 out of range, so the selection is
         // dropped.
         clips_on_track0(a, 3);
         a.selection = Selection::clip_at(0, 2);
       }},
      {"split_clip", "{\"track\":0,\"clip\":0,\"beat\":2.1}", "{\"left\":0,\"right\":2}",
       [](const AppState& a) {
         // Beat 2.1 splits at 2.0. The left part keeps index 0 and stays selected, and the right
         // part is appended after the clip at 16, at index 2.
         EXPECT_EQ(clip(a, 0, 0).length, 2.0);
         EXPECT_EQ(clip(a, 0, 2).start, 2.0);
         EXPECT_EQ(a.selection, Selection::clip_at(0, 0));
       },
       [](AppState& a) { clips_on_track0(a, 2); }},
      {"set_track", "{\"track\":1,\"volume\":1.25,\"pan\":-3,\"mute\":\"yes\",\"solo\":true}", nullptr,
       [](const AppState& a) {
         // Volume 1.25 is capped at 1.0 and pan -3 at -1.0, the string mute is ignored, and solo
         // is set.
         const Track& t = a.project.tracks[1];
         EXPECT_EQ(t.volume, 1.0f);
         EXPECT_EQ(t.pan, -1.0f);
         EXPECT_FALSE(t.mute);
         EXPECT_TRUE(t.solo);
       }},
      {"set_effect", "{\"track\":2,\"params\":{\"eq.on\":true,\"reverb.mix\":0.3,\"eq.low\":99}}", "{\"ok\":true}",
       [](const AppState& a) {
         // eq.low 99 is clamped to 15, and the reply is only {"ok":true}, without the applied
         // values.
         const EffectSettings& e = a.project.tracks[2].effect_settings;
         EXPECT_TRUE(e.eq.on);
         EXPECT_EQ(e.reverb.mix, 0.3f);
         EXPECT_EQ(e.eq.low, 15.0f);
       }},
      {"set_effect", "{\"track\":0,\"params\":{}}", "{\"ok\":true}"},
  };
  // Each case starts fresh, records the undo depth, and seeds one redo snapshot so the test can
  // see the edit clear it.
  for (const Success& c : cases) {
    auto app = test::make_test_app();
    if (c.setup) c.setup(*app);
    const size_t undo_before = app->undo_stack.size();
    app->redo_stack.push_back(make_undo_snapshot(app->project));
    const ToolReply reply = call(*app, c.tool, c.args);
    const std::string text = text_of(reply);
    if (c.reply) EXPECT_EQ(text, c.reply) << c.tool << " " << c.args;
    else EXPECT_TRUE(reply.ok()) << text;
    // One snapshot each, the redo history cleared, and the engine plays the changed song.
    EXPECT_EQ(app->undo_stack.size(), undo_before + 1) << c.tool << " " << c.args;
    EXPECT_TRUE(app->redo_stack.empty()) << c.tool;
    // test::plays compares the engine's project with the app's, to check that the edit reached the
    // audio engine.
    EXPECT_TRUE(test::plays(*app->audio_output.engine->project, app->project)) << c.tool << " not published";
    if (c.check) c.check(*app);
  }
}

// set_track answers with the whole project as get_project writes it, and it records an undo
// snapshot even when only the track index is given.
TEST(McpTools, SetTrackAnswersWithTheWholeProject) {
  auto app = test::make_test_app();
  const ToolReply reply = call(*app, "set_track", "{\"track\":0}");
  EXPECT_EQ(text_of(reply), write_json(project_json(*app)));
  EXPECT_EQ(app->undo_stack.size(), 1u);
}

// Listing, reading notes, and undo or redo with an empty history must leave every observed value
// as it was.
TEST(McpTools, ReadsChangeNothing) {
  auto app = test::make_test_app();
  const Observed before = observe(*app);
  const std::string instruments = text_of(call(*app, "list_instruments", "{}"));
  // Instruments come out in id order, each with its keys sorted as category, then name.
  EXPECT_EQ(instruments.rfind("[{\"category\":\"Keys\",\"name\":\"Grand Piano\"},{\"category\":\"Keys\",\"name\":\"Electric Piano\"}", 0), 0u);
  EXPECT_NE(instruments.find(",{\"category\":\"Drums & Percussion\",\"name\":\"Latin Percussion\"}]"), std::string::npos);
  EXPECT_EQ(std::get<Json>(call(*app, "list_instruments", "{}").result).size(), 33u);
  const std::string notes = text_of(call(*app, "get_notes", "{\"track\":1,\"clip\":0}"));
  EXPECT_EQ(notes.rfind("[{\"key\":33,\"length\":1.8,\"start\":0.0,\"velocity\":0.8999999761581421},{\"key\":33,", 0), 0u);
  // get_project ignores its arguments, even when they are not an object.
  EXPECT_TRUE(call(*app, "get_project", "[\"ignored\"]").ok());
  EXPECT_TRUE(call(*app, "undo", "{}").ok());  // nothing to undo: still ok, still nothing changed
  EXPECT_TRUE(call(*app, "redo", "{}").ok());
  EXPECT_TRUE(observe(*app) == before);
  // A clip with no notes reads back as [].
  app->project.tracks[0].clips[0] = make_midi_clip("Empty", 0, 4);
  EXPECT_EQ(text_of(call(*app, "get_notes", "{\"track\":0,\"clip\":0}")), "[]");
}

TEST(McpTools, TransportFollowsTheFlagReadThisFrame) {
  auto app = test::make_test_app();
  EngineShared& e = *app->audio_output.engine;
  app->timeline_scroll = 7;
  e.position = 5000;
  // The stop call resets both the engine position and the timeline scroll to 0.
  EXPECT_EQ(text_of(call(*app, "transport", "{\"action\":\"stop\"}")), "{\"ok\":true}");  // stopped: only rewinds
  EXPECT_FALSE(e.playing);
  EXPECT_EQ(e.position, 0u);
  EXPECT_EQ(app->timeline_scroll, 0.0);
  call(*app, "transport", "{\"action\":\"play\"}");
  EXPECT_TRUE(e.playing);
  call(*app, "transport", "{\"action\":\"play\"}");  // the frame's flag still says stopped: plays again = flips
  EXPECT_FALSE(e.playing);
  // app->playing is the flag transport reads; the engine flag is set as well so both sides agree
  // that playback is running.
  app->playing = true;
  e.playing = true;
  call(*app, "transport", "{\"action\":\"play\"}");  // already playing: nothing
  EXPECT_TRUE(e.playing);
  e.position = 999;
  call(*app, "transport", "{\"action\":\"rewind\"}");  // playback goes on from beat 0
  EXPECT_TRUE(e.playing);
  EXPECT_EQ(e.position, 0u);
  call(*app, "transport", "{\"action\":\"pause\"}");
  EXPECT_FALSE(e.playing);
  // Transport actions are not edits, so no undo snapshot is taken.
  EXPECT_TRUE(app->undo_stack.empty());
}

TEST(McpTools, EditChainUndoesToTheFirstTextByteForByte) {
  auto app = test::make_test_app();
  // A nonzero playhead puts position_beats into the compared text, so undo and redo must not move
  // it.
  app->playhead = 3.5;
  const std::string first = text_of(call(*app, "get_project", "{}"));
  const std::pair<const char*, const char*> chain[] = {
      {"set_tempo", "{\"bpm\":123.5}"},
      {"add_track", "{\"instrument\":\"marimba\"}"},
      {"add_midi_clip", "{\"track\":3,\"start\":8,\"name\":\"Hook\"}"},
      {"add_notes", "{\"track\":3,\"clip\":0,\"notes\":[{\"start\":0,\"length\":0.5,\"key\":72,\"velocity\":0.33}]}"},
      {"split_clip", "{\"track\":0,\"clip\":0,\"beat\":8}"},
      {"set_track", "{\"track\":1,\"volume\":0.3,\"mute\":true}"},
      {"set_effect", "{\"track\":2,\"params\":{\"delay.on\":1,\"delay.time\":500}}"},
      {"delete_clip", "{\"track\":0,\"clip\":1}"},
      {"delete_track", "{\"track\":1}"},
  };
  for (const auto& [tool, args] : chain) ASSERT_TRUE(call(*app, tool, args).ok()) << tool;
  const std::string last = text_of(call(*app, "get_project", "{}"));
  EXPECT_NE(last, first);
  // One undo per edit is enough, because each tool in the chain added exactly one snapshot.
  for (size_t i = 0; i < std::size(chain); ++i) call(*app, "undo", "{}");
  EXPECT_EQ(text_of(call(*app, "get_project", "{}")), first);
  EXPECT_TRUE(test::plays(*app->audio_output.engine->project, app->project));
  // Redoing all nine edits must give back the edited text byte for byte.
  for (size_t i = 0; i < std::size(chain); ++i) call(*app, "redo", "{}");
  EXPECT_EQ(text_of(call(*app, "get_project", "{}")), last);
}

// A count-in is started with current_track set. Deleting a later track leaves it running, while
// deleting an earlier track or the current track itself returns record to RecordIdle.
TEST(McpTools, DeletingTheCountInsTrackCancelsTheCountIn) {
  auto app = test::make_test_app();
  app->current_track = 1;
  app->record = RecordCountIn{std::chrono::steady_clock::now(), 0.0, 0};
  call(*app, "delete_track", "{\"track\":2}");  // after the target: the count-in goes on
  EXPECT_TRUE(std::holds_alternative<RecordCountIn>(app->record));
  call(*app, "delete_track", "{\"track\":0}");  // before it: the target moved, the count-in stops
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));

  app = test::make_test_app();
  app->current_track = 0;
  app->record = RecordCountIn{std::chrono::steady_clock::now(), 0.0, 0};
  call(*app, "delete_track", "{\"track\":0}");
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));

  // The status after these deletes is the same text a plain delete leaves.
  EXPECT_EQ(app->status, "Track deleted (Ctrl+Z to undo)");
}

TEST(McpTools, InstrumentLookup) {
  // Passing every id from 0 to INSTRUMENT_COUNT - 1 makes the lookups search the whole catalogue.
  std::vector<InstrumentId> ids(INSTRUMENT_COUNT);
  for (int i = 0; i < INSTRUMENT_COUNT; ++i) ids[i] = static_cast<InstrumentId>(i);
  // The exact match compares against whole names case-insensitively, so "808 kit" matches but
  // "808" alone does not.
  EXPECT_EQ(find_instrument_exact(ids, "808 kit"), std::optional<InstrumentId>(25));
  EXPECT_EQ(find_instrument_exact(ids, "808"), std::nullopt);
  EXPECT_EQ(find_instrument_containing(std::nullopt, "808"), std::optional<InstrumentId>(25));
  // find_instrument_containing returns an existing match unchanged; without one it searches by
  // substring, and empty text matches id 0.
  EXPECT_EQ(find_instrument_containing(std::optional<InstrumentId>(7), "808"), std::optional<InstrumentId>(7));
  EXPECT_EQ(find_instrument_containing(std::nullopt, ""), std::optional<InstrumentId>(0));
  // unicode_lower also lowers multibyte letters, not just ASCII.
  EXPECT_EQ(unicode_lower("GRAND \xC3\x89t\xC3\xA9 \xCE\xA3"), "grand \xC3\xA9t\xC3\xA9 \xCF\x83");
}

}  // namespace
}  // namespace quivertane
