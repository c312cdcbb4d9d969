// The program side of the outside-tool checks of tests/scripts/30-files-tools.sh: writes our
// WAV and MIDI files for sox, mido and timidity, and reads the WAV fixtures sox made. Only the
// stage runs it (it is no CTest test); without QUIVERTANE_FILES_STAGE every test skips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "audio_io/wav_reader.h"
#include "audio_io/wav_writer.h"
#include "model/demo_project.h"
#include "project_io/midi_export.h"
#include "project_io/project_file.h"
#include "support/temp_dir.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> stage_dir() {
  const char* d = std::getenv("QUIVERTANE_FILES_STAGE");
  if (!d) return std::nullopt;
  return fs::path(d);
}

TEST(OutsideTools, WriteFiles) {
  const auto dir = stage_dir();
  if (!dir) GTEST_SKIP() << "run by the files stage script";
  // One second of a stereo 440/660 Hz tone as a 16-bit export.
  std::vector<float> stereo;
  for (int i = 0; i < 44100; ++i) {
    stereo.push_back(0.5f * std::sin(6.2831855f * 440.0f * i / 44100.0f));
    stereo.push_back(0.5f * std::sin(6.2831855f * 660.0f * i / 44100.0f));
  }
  ASSERT_TRUE(write_wav(*dir / "stereo16.wav", stereo, 44100).ok());
  // A saved project with one 12,345-sample clip gives a 48 kHz float clip file.
  Project p = demo_project(48000);
  Track audio = new_track("Audio", AUDIO_TRACK, 3);
  AudioSamples s(12345);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
  audio.clips.push_back(make_audio_clip("Take", 0, make_audio_buffer(s)));
  p.tracks.push_back(audio);
  ASSERT_TRUE(save_project_files(p, *dir / "clip.quivra").ok());
  // The demo song's MIDI file.
  auto midi = build_midi_file(demo_project(44100));
  ASSERT_TRUE(midi.ok());
  std::ofstream(*dir / "demo.mid", std::ios::binary)
      .write(reinterpret_cast<const char*>(midi->data()), static_cast<std::streamsize>(midi->size()));
}

// fixtures.txt: one "name rate" per line; name.wav was made by sox, name.f32 is sox's own
// decode of it mixed to mono as raw 32-bit floats.
TEST(OutsideTools, ReadSoxFixtures) {
  const auto dir = stage_dir();
  if (!dir) GTEST_SKIP() << "run by the files stage script";
  std::ifstream list(*dir / "fixtures.txt");
  std::string name;
  float rate = 0;
  int checked = 0;
  while (list >> name >> rate) {
    SCOPED_TRACE(name);
    auto ours = load_wav_mono(*dir / (name + ".wav"), rate);
    ASSERT_TRUE(ours.ok()) << ours.error();
    const std::string raw = test::read_text(*dir / (name + ".f32"));
    std::vector<float> theirs(raw.size() / 4);
    std::memcpy(theirs.data(), raw.data(), theirs.size() * 4);
    ASSERT_EQ(ours->size(), theirs.size());
    double worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::fabs(double((*ours)[i]) - theirs[i]));
    EXPECT_LT(worst, 1e-6);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace quivertane
