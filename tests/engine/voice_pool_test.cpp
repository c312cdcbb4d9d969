// The live renderer's voice pool: a full pool takes over its quietest release tail, and the
// offline mixdown, which has no pool, renders every note of a song denser than it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_shared.h"
#include "engine/live_notes.h"
#include "engine/mixdown.h"

namespace quivertane {
namespace {

constexpr InstrumentId GRAND_PIANO = 0, SUB_BASS = 13, DRUM_KIT = 24;

// A full live pool: held keys and release tails at different stages of their release.
EngineSharedPtr full_pool() {
  auto engine = std::make_shared<EngineShared>();
  VoiceList& voices = engine->renderer.voices;
  for (size_t i = 0; i < LIVE_VOICE_POOL; ++i) {
    Voice v = make_voice(GRAND_PIANO, static_cast<uint8_t>(40 + i % 40), 0.8f, 0, 0, HELD_UNTIL_RELEASED, true);
    v.elapsed = 1.0f;
    if (i % 3 == 0) v.release_time = 0.9f;  // released a tenth of a second ago
    voices.push_back(v);
  }
  voices[LIVE_VOICE_POOL / 2].release_time = 0.6f;  // the furthest into its release: the quietest
  return engine;
}

TEST(VoicePool, AFullPoolTakesOverTheQuietestReleasedVoice) {
  EngineSharedPtr engine = full_pool();
  const Voice* storage = engine->renderer.voices.data();
  preview_note_on(engine, 0, DRUM_KIT, 38, 48000.0f);
  const VoiceList& voices = engine->renderer.voices;
  ASSERT_EQ(voices.size(), LIVE_VOICE_POOL);
  EXPECT_EQ(voices.data(), storage);  // the pool never grows
  const Voice& taken = voices[LIVE_VOICE_POOL / 2];
  EXPECT_EQ(taken.instrument, DRUM_KIT);
  EXPECT_EQ(taken.key, 38);
  EXPECT_EQ(taken.elapsed, 0.0f);
  for (size_t i = 0; i < voices.size(); ++i) {
    if (i != LIVE_VOICE_POOL / 2) { EXPECT_EQ(voices[i].instrument, GRAND_PIANO) << i; }
  }

  // Sequenced notes take a tail in the same way, from the audio thread (the released voices
  // left are equally loud: the first of them).
  Project p;
  p.sample_rate = 48000.0f;
  Track t = new_track("Bass", SUB_BASS, 0);
  t.clips.push_back(make_midi_clip("C", 0, 4, {{0.0, 1.0, 0.8f, 30}}));
  p.tracks.push_back(std::move(t));
  render_block(engine->renderer, p, 0, true, 512);
  EXPECT_EQ(voices.data(), storage);
  EXPECT_EQ(voices[0].instrument, SUB_BASS);
}

TEST(VoicePool, APoolOfHeldVoicesStartsNothingAndChangesNothing) {
  auto engine = std::make_shared<EngineShared>();
  for (size_t i = 0; i < LIVE_VOICE_POOL; ++i)
    engine->renderer.voices.push_back(make_voice(GRAND_PIANO, 60, 0.8f, 0, 0, HELD_UNTIL_RELEASED, true));
  EXPECT_FALSE(add_voice(engine->renderer, make_voice(DRUM_KIT, 38, 0.8f, 0, 0, 100, false)));
  EXPECT_EQ(engine->renderer.voices.size(), LIVE_VOICE_POOL);
  for (const Voice& v : engine->renderer.voices) EXPECT_EQ(v.instrument, GRAND_PIANO);
}

// Onsets of loud, separate hits: rises of the output above `threshold` at least `gap` frames
// after the previous one.
size_t count_onsets(const std::vector<float>& interleaved, float threshold, size_t gap) {
  size_t onsets = 0, last = 0;
  bool any = false;
  for (size_t i = 0; i < interleaved.size() / 2; ++i) {
    if (std::fabs(interleaved[2 * i]) < threshold) continue;
    if (!any || i - last >= gap) ++onsets;
    any = true;
    last = i;
  }
  return onsets;
}

// More held notes than the live pool at once, then a run of snare hits on top of them: the
// live pool would have no room for the hits, the mixdown plays every one.
TEST(VoicePool, TheMixdownRendersEveryNoteOfASongDenserThanThePool) {
  constexpr float RATE = 8000.0f;
  constexpr int HITS = 20;
  Project p;
  p.bpm = 120.0;
  p.sample_rate = RATE;
  std::vector<Note> held;
  for (size_t i = 0; i < LIVE_VOICE_POOL + 100; ++i)  // quiet: together they stay far below a hit
    held.push_back({0.0, 22.0, 0.0002f, static_cast<uint8_t>(24 + i % 48)});
  Track pads = new_track("Held", SUB_BASS, 0);
  pads.clips.push_back(make_midi_clip("Held", 0, 22, std::move(held)));
  std::vector<Note> hits;
  for (int i = 0; i < HITS; ++i) hits.push_back({1.0 + i, 0.25, 1.0f, 38});
  Track drums = new_track("Drums", DRUM_KIT, 1);
  drums.clips.push_back(make_midi_clip("Hits", 0, 22, std::move(hits)));
  p.tracks.push_back(std::move(pads));
  p.tracks.push_back(std::move(drums));

  Result<std::vector<float>> out = render_mixdown(p);
  ASSERT_TRUE(out.ok());
  // A snare hit reaches about 0.3; the held notes stay below 0.05 summed.
  EXPECT_EQ(count_onsets(out.value(), 0.15f, static_cast<size_t>(0.2f * RATE)), static_cast<size_t>(HITS));
  // The held notes play too, before the first hit.
  float before = 0.0f;
  for (size_t i = 0; i < static_cast<size_t>(0.4f * RATE); ++i) before = std::max(before, std::fabs(out.value()[2 * i]));
  EXPECT_GT(before, 0.001f);
}

}  // namespace
}  // namespace quivertane
