/*
 * Checks the JSON that project_json builds from an app's project and transport state, and the JSON
 * that notes_to_json makes of a note list, by comparing whole written texts. Each project is
 * assembled from new_track and the clip helpers and wrapped by test::make_test_app; playing and
 * playhead are then set on the app itself. The second test puts NaN and infinities into tempo,
 * volume, clip start and note fields to show that each is written as null, while empty lists are
 * still written as [].
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mcp/json_io.h"
#include "mcp/project_view.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// These are the written effect settings of a track as new_track leaves them. Keys are sorted,
// every value is a float, and each on-switch is written as 0.0 or 1.0 rather than as a boolean.
// 0.3499999940395355 is a float feedback value widened to double.
const char* const DEFAULT_EFFECTS =
    "{\"comp.attack\":10.0,\"comp.makeup\":0.0,\"comp.on\":0.0,\"comp.ratio\":3.0,\"comp.release\":120.0,"
    "\"comp.threshold\":-18.0,\"delay.feedback\":0.3499999940395355,\"delay.mix\":0.25,\"delay.on\":0.0,"
    "\"delay.time\":350.0,\"eq.high\":0.0,\"eq.low\":0.0,\"eq.mid\":0.0,\"eq.mid_freq\":1000.0,\"eq.on\":0.0,"
    "\"reverb.damp\":0.5,\"reverb.mix\":0.25,\"reverb.on\":0.0,\"reverb.size\":0.5}";

TEST(ProjectView, ExactText) {
  Project p;
  p.bpm = 120;
  p.sample_rate = 44100;
  Track keys = new_track("Keys \"1\"", instruments::GRAND_PIANO, 0);
  keys.clips.push_back(make_midi_clip("One", 2, 4, {{3, 0.5, 0.8f, 64}}));
  keys.clips.push_back(make_midi_clip("None", 8, 4));
  keys.effect_settings.eq.on = true;
  Track voice = new_track("Voice", AUDIO_TRACK, 1);
  // The expected clip length of 4.0 beats matches 88200 frames at 44100 Hz and 120 bpm, that is,
  // two seconds.
  voice.clips.push_back(make_audio_clip("Take", 1, make_audio_buffer(AudioSamples(88200))));
  voice.pan = -0.5f;
  voice.mute = true;
  p.tracks = {keys, voice, new_track("Empty", instruments::KIT_808, 2)};
  auto app = test::make_test_app(p);
  app->playing = true;
  app->playhead = 2.25;
  // Swaps the 11-character "eq.on":0.0 entry for its 1.0 form, matching eq.on = true on the keys
  // track.
  const std::string effects_on = std::string(DEFAULT_EFFECTS).replace(std::string(DEFAULT_EFFECTS).find("\"eq.on\":0.0"), 11, "\"eq.on\":1.0");
  // Keys are sorted at every level, bpm and clip positions are written as floats even when set
  // from integers, and each MIDI clip's type reports its note count, including "midi (0 notes)".
  // Volume 0.800000011920929 is a float 0.8 widened to double.
  EXPECT_EQ(write_json(project_json(*app)),
            std::string("{\"bpm\":120.0,\"playing\":true,\"position_beats\":2.25,\"tracks\":[") +
                "{\"clips\":[{\"index\":0,\"length\":4.0,\"name\":\"One\",\"start\":2.0,\"type\":\"midi (1 notes)\"},"
                "{\"index\":1,\"length\":4.0,\"name\":\"None\",\"start\":8.0,\"type\":\"midi (0 notes)\"}],"
                "\"effects\":" + effects_on + ",\"index\":0,\"mute\":false,\"name\":\"Keys \\\"1\\\"\",\"pan\":0.0,"
                "\"solo\":false,\"type\":\"instrument: Grand Piano\",\"volume\":0.800000011920929},"
                "{\"clips\":[{\"index\":0,\"length\":4.0,\"name\":\"Take\",\"start\":1.0,\"type\":\"audio\"}],"
                "\"effects\":" + DEFAULT_EFFECTS + ",\"index\":1,\"mute\":true,\"name\":\"Voice\",\"pan\":-0.5,"
                "\"solo\":false,\"type\":\"audio\",\"volume\":0.800000011920929},"
                "{\"clips\":[],\"effects\":" + DEFAULT_EFFECTS + ",\"index\":2,\"mute\":false,\"name\":\"Empty\","
                "\"pan\":0.0,\"solo\":false,\"type\":\"instrument: 808 Kit\",\"volume\":0.800000011920929}]}");
  // Note initializers run start, length, velocity, key, so {3, 0.5, 0.8f, 64} is written as start
  // 3.0, length 0.5, the widened velocity and key 64.
  EXPECT_EQ(write_json(notes_to_json({{3, 0.5, 0.8f, 64}, {0, 1, 1.0f, 0}})),
            "[{\"key\":64,\"length\":0.5,\"start\":3.0,\"velocity\":0.800000011920929},"
            "{\"key\":0,\"length\":1.0,\"start\":0.0,\"velocity\":1.0}]");
}

TEST(ProjectView, NonFiniteNumbersAreNullAndEmptyListsStayLists) {
  Project p;
  p.bpm = std::nan("");
  Track t = new_track("T", instruments::GRAND_PIANO, 0);
  t.volume = std::numeric_limits<float>::infinity();
  t.clips.push_back(make_midi_clip("C", std::nan(""), 4, {{-std::numeric_limits<double>::infinity(), 1, std::nanf(""), 1}}));
  p.tracks = {t};
  auto app = test::make_test_app(p);
  app->playhead = std::nan("");
  const std::string text = write_json(project_json(*app));
  // rfind at position 0 checks for a prefix: the NaN bpm and the NaN playhead both become null.
  EXPECT_EQ(text.rfind("{\"bpm\":null,\"playing\":false,\"position_beats\":null,", 0), 0u) << text;
  EXPECT_NE(text.find("\"length\":4.0,\"name\":\"C\",\"start\":null,\"type\":\"midi (1 notes)\""), std::string::npos);
  EXPECT_NE(text.find("\"volume\":null}"), std::string::npos);
  // The note's -infinity start and NaN velocity are both written as null, while its finite length
  // and key are kept.
  EXPECT_EQ(write_json(notes_to_json(t.clips[0].notes()[0])), "[{\"key\":1,\"length\":1.0,\"start\":null,\"velocity\":null}]");
  app->project.tracks.clear();
  // With no tracks, the list is still written as [] rather than omitted or null.
  EXPECT_EQ(write_json(project_json(*app)), "{\"bpm\":null,\"playing\":false,\"position_beats\":null,\"tracks\":[]}");
  EXPECT_EQ(write_json(notes_to_json({})), "[]");
}

}  // namespace
}  // namespace quivertane
