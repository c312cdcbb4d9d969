#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "edit/clip_ops.h"
#include "edit/command.h"
#include "engine/engine_callback.h"
#include "engine/mixdown.h"
#include "engine/transport.h"
#include "files/audio_actions.h"
#include "files/project_actions.h"
#include "support/effect_state.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/wav_bytes.h"

namespace quivertane {
namespace {

constexpr float RATE = 44100.0f;
constexpr size_t BLOCK = 512;
constexpr size_t CLIP_FRAMES = 22050;  // half a second
// Longer than any of these effects rings after a quiet tone.
constexpr double TAIL_SECONDS = 8.0;
// Below half a step of a 16-bit file: what an export writes as 0.
constexpr float SILENT = 1.0f / 65536.0f;

// A quiet tone with a damaged sample every 50 frames: NaN, both infinities, and 1e38, finite but
// far beyond any sound, of either sign. Its clean twin has silence in their place.
std::vector<float> tone(bool damaged) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 1e38f, -1e38f};
  std::vector<float> s(CLIP_FRAMES);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = i % 50 != 7 ? 0.25f * std::sin(0.05f * static_cast<float>(i)) : damaged ? bad[i / 50 % 5] : 0.0f;
  return s;
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> float_wav(const std::vector<float>& interleaved, uint16_t channels) {
  test::WavFields f;
  f.tag = 3;
  f.bits = 32;
  f.channels = channels;
  return test::wav_bytes(f, test::f32_samples(interleaved));
}

// The two ways a file's samples become a clip. Each leaves the file's clip at beat 0 of the
// project's only track.
struct Road {
  const char* name;
  std::function<void(AppState&, const test::TempDir&, const std::vector<float>&)> load;
};

const Road ROADS[] = {
    {"WAV import",
     [](AppState& app, const test::TempDir& dir, const std::vector<float>& samples) {
       // Stereo, so that the mix to mono meets the damage too (1e38 + 1e38 is still finite).
       std::vector<float> stereo;
       for (float x : samples) stereo.insert(stereo.end(), {x, x});
       write_bytes(dir / "take.wav", float_wav(stereo, 2));
       import_audio_file(app, dir / "take.wav");
     }},
    {"project clip file",
     [](AppState& app, const test::TempDir& dir, const std::vector<float>& samples) {
       write_bytes(dir / "song.audio0.wav", float_wav(samples, 1));
       test::write_text(dir / "song.quivra",
                        "QUIVERTANE\t1\nbpm\t120\ntrack\taudio\t0\t1\t0\t0\t0\tTake\n"
                        "clip\taudio\t0\tsong.audio0.wav\tTake\n");
       GuiContext ctx;
       open_project_file(app, ctx, dir / "song.quivra");
     }},
};

EffectSettings chain(bool eq, bool comp, bool reverb, bool delay) {
  EffectSettings s;
  // The equalizer and the compressor at their largest gains, the reverb and delay as they come.
  s.eq = {eq, 15.0f, 15.0f, 1000.0f, 15.0f};
  s.comp.on = comp;
  s.comp.makeup = 24.0f;
  s.reverb.on = reverb;
  s.delay.on = delay;
  return s;
}

const std::pair<const char*, EffectSettings> CHAINS[] = {
    {"no effect", chain(false, false, false, false)}, {"equalizer", chain(true, false, false, false)},
    {"compressor", chain(false, true, false, false)}, {"reverb", chain(false, false, true, false)},
    {"delay", chain(false, false, false, true)},      {"all four", chain(true, true, true, true)},
};

// A song of one audio track holding a file's clip, through one road, with the effects `fx`.
std::unique_ptr<AppState> song(const Road& road, const EffectSettings& fx, bool damaged) {
  test::TempDir dir("damaged");
  Project empty;
  empty.sample_rate = RATE;
  empty.bpm = 120;
  auto app = test::make_test_app(std::move(empty));
  road.load(*app, dir, tone(damaged));
  if (app->project.tracks.size() != 1 || app->project.tracks[0].clips.size() != 1) {
    ADD_FAILURE() << "not loaded: " << app->status;
    return nullptr;
  }
  app->project.tracks[0].effect_settings = fx;
  publish_project(*app);
  return app;
}

// Both songs through the stream's callback for `seconds`: the damaged one gives the device
// what its clean twin gives, bit for bit. Returns the loudest sample.
float play(AppState& damaged, AppState& clean, double seconds) {
  std::vector<float> out(2 * BLOCK), want(2 * BLOCK);
  float loudest = 0.0f;
  for (size_t done = 0; done < static_cast<size_t>(seconds * RATE); done += BLOCK) {
    engine_audio_callback(*damaged.audio_output.engine, *damaged.audio_output.analyzer, out.data(), out.size(), 2);
    engine_audio_callback(*clean.audio_output.engine, *clean.audio_output.analyzer, want.data(), want.size(), 2);
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] != want[i]) {  // NaN differs too
        ADD_FAILURE() << "at frame " << done + i / 2 << ": " << out[i] << " instead of " << want[i];
        return loudest;
      }
      loudest = std::max(loudest, std::fabs(out[i]));
    }
  }
  return loudest;
}

// Both transports, as one button press would.
void toggle_both(AppState& a, AppState& b) {
  toggle_playback(*a.audio_output.engine);
  toggle_playback(*b.audio_output.engine);
}

TEST(DamagedAudio, PlaysAsSilenceAndLeavesNothingInTheEffects) {
  for (const Road& road : ROADS) {
    for (const auto& [fx_name, fx] : CHAINS) {
      for (bool deleted : {false, true}) {
        SCOPED_TRACE(std::string(road.name) + ", " + fx_name + (deleted ? ", clip deleted" : ", clip ended"));
        auto damaged = song(road, fx, true), clean = song(road, fx, false);
        ASSERT_TRUE(damaged && clean);
        toggle_both(*damaged, *clean);
        if (deleted) {
          play(*damaged, *clean, 0.25);  // into the middle of the clip, past many damaged samples
          ASSERT_TRUE(delete_clip(*damaged, 0, 0).ok());
          ASSERT_TRUE(delete_clip(*clean, 0, 0).ok());
        } else {
          EXPECT_GT(play(*damaged, *clean, 0.6), 0.1f);  // the tone itself plays
          toggle_both(*damaged, *clean);  // stopped, the tails go on
        }
        play(*damaged, *clean, TAIL_SECONDS);
        EXPECT_LE(play(*damaged, *clean, 0.5), SILENT) << "still sounding";
        EXPECT_TRUE(test::effect_state_finite(damaged->audio_output.engine->renderer.track_effects.at(0)));
        if (!deleted) {
          Result<std::vector<float>> mix = render_mixdown(damaged->project);
          Result<std::vector<float>> want = render_mixdown(clean->project);
          ASSERT_TRUE(mix.ok() && want.ok());
          EXPECT_TRUE(*mix == *want);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quivertane
