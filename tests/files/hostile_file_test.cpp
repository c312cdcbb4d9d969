/*
 * Opens a project file whose every value is out of range or non-finite, with an audio clip of NaN,
 * infinities and a huge finite sample. The opened project is then played through the stream
 * callback, mixed down, exported to MIDI and described by the get_project tool. Every step must
 * succeed and keep its output finite, within [-1, 1] and well-formed. The test also checks the
 * repairs the loader makes: bpm 0 becomes 40, volume 1e30 becomes 1.25, and colour 999 wraps
 * modulo 8.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "audio_io/wav_writer.h"
#include "engine/engine_callback.h"
#include "engine/mixdown.h"
#include "files/project_actions.h"
#include "mcp/json_io.h"
#include "mcp/tools.h"
#include "project_io/midi_export.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

// A file no editor could write: every value out of range, non-finite numbers everywhere, an
// audio clip full of NaN and infinities. Every later step must survive it.
TEST(HostileProjectFile, OpensPlaysMixesExportsAndDescribes) {
  test::TempDir dir("hostile");
  const float inf = std::numeric_limits<float>::infinity();
  const int fd = ::open((dir / "h.audio0.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The clip file is written straight through a file descriptor, so it holds the damaged samples
  // as given.
  ASSERT_TRUE(write_clip_wav_fd(fd, std::vector<float>{std::nanf(""), inf, -inf, 1e30f, 0.5f}, 44100).ok());
  ::close(fd);
  test::write_text(dir / "h.quivra",
                   "QUIVERTANE\t1\r\n"
                   "bpm\t0\n"
                   "loop\t0\t1e300\t1\n"
                   "track\tGrand Piano\t999\t1e30\t-inf\t1\t1\tHostile\n"
                   "fx\teq.mid_freq\t1e300\nfx\tcomp.ratio\t-5\nfx\treverb.mix\tinf\n"
                   "auto\tvolume\t1e300\t9\nauto\tpan\t2\t-50\nauto\tvolume\t0\t-1e30\n"
                   "clip\tmidi\t-inf\t1e-300\tc1\n"
                   "note\tnan\tinf\t255\tinf\nnote\t1e308\t-1\t200\t-inf\n"
                   "clip\tmidi\tnan\t8\tc2\nnote\t0\t1\t60\t0.5\n"
                   "track\taudio\t7\tnan\tnan\t0\t0\tAud\n"
                   "clip\taudio\t-1e300\th.audio0.wav\ta\n"
                   "note\t0\t1\t60\t1\n"
                   "track\tNo Such\t18446744073709551615\t0.5\t0.5\t0\t0\t\n");
  auto app = test::make_test_app();
  GuiContext ctx;
  // Playback is switched on before the open, so the callback below plays the opened project at
  // once.
  app->audio_output.engine->playing = true;
  open_project_file(*app, ctx, dir / "h.quivra");
  ASSERT_EQ(app->status, "Opened " + (dir / "h.quivra").string());
  const Project& p = app->project;
  EXPECT_EQ(p.bpm, 40);
  ASSERT_EQ(p.tracks.size(), 3u);
  EXPECT_EQ(p.tracks[0].color_index, 999u % 8);
  EXPECT_EQ(p.tracks[0].volume, 1.25f);
  EXPECT_EQ(p.tracks[2].color_index, 7u);

  // One second of playback through the stream callback.
  std::vector<float> out(2 * 512);
  // Eighty-seven blocks of 512 frames make 44544 frames, just over one second at 44100.
  for (int block = 0; block < 44100 / 512 + 1; ++block) {
    engine_audio_callback(*app->audio_output.engine, *app->audio_output.analyzer, out.data(), out.size(), 2);
    for (float x : out) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f) << x;
  }

  auto mix = render_mixdown(p);
  ASSERT_TRUE(mix.ok()) << mix.error();
  for (float x : *mix) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f);

  // The MIDI file stays well-formed: after each delta, a status byte and two data bytes.
  auto midi = build_midi_file(p);
  ASSERT_TRUE(midi.ok());
  // The track chunk is found after the 14-byte header chunk and a 19-byte chunk that comes before
  // it.
  const size_t track = 14 + 19;
  ASSERT_EQ(std::string(midi->begin() + track, midi->begin() + track + 4), "MTrk");
  // Skips the 8-byte chunk header and a leading event of four bytes plus the data length read from
  // its fourth byte.
  size_t i = track + 8 + 4 + (*midi)[track + 8 + 3];
  // The end comes from the low two bytes of the chunk length, less the four bytes of the closing
  // event.
  const size_t end = track + 8 + ((*midi)[track + 6] << 8 | (*midi)[track + 7]) - 4;
  int events = 0;
  while (i < end) {
    while ((*midi)[i] & 0x80) ++i;  // delta
    ++i;
    ASSERT_TRUE((*midi)[i] == 0x90 || (*midi)[i] == 0x80);
    EXPECT_LT((*midi)[i + 1], 0x80);
    EXPECT_LT((*midi)[i + 2], 0x80);
    i += 3;
    ++events;
  }
  EXPECT_EQ(events, 6);

  // The reply must turn into non-empty JSON text, so non-finite values cannot break the
  // description.
  const ToolReply reply = call_tool(*app, "get_project", Json::object());
  ASSERT_TRUE(reply.ok());
  EXPECT_FALSE(write_json(std::get<Json>(reply.result)).empty());
}

}  // namespace
}  // namespace quivertane
