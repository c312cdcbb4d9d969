// Any bytes as a project file: the reader must open it or give an error text; what it opens
// must be in range and must write, export and read back without trouble.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio_io/wav_writer.h"
#include "project_io/midi_export.h"
#include "project_io/project_file.h"
#include "text/utf8.h"

namespace {

std::filesystem::path folder;

void check(bool ok) {
  if (!ok) std::abort();
}

void remove_folder() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

// A folder with one clip file, a.wav, that fuzzed clip lines can name: in the temporary folder
// (TMPDIR, which the fuzz stage points into its own), removed when the fuzzer ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = std::filesystem::temp_directory_path() / ("quivertane-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::atexit(remove_folder);
  const float s[] = {0.0f, 0.5f, -0.5f, 1.0f};
  (void)quivertane::write_wav(folder / "a.wav", s, 44100);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quivertane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!utf8_is_valid(text)) return 0;  // the file layer refuses these before parsing
  auto r = parse_project(text, folder, 44100);
  if (!r.ok()) return 0;
  const Project& p = *r;
  check(p.bpm >= 40 && p.bpm <= 240);
  for (const Track& t : p.tracks) {
    check(t.color_index < 8 && t.volume >= 0 && t.volume <= 1.25f && t.pan >= -1 && t.pan <= 1);
    for (const Clip& c : t.clips) {
      check(c.start >= 0 && c.start <= MAX_FILE_BEAT && c.length >= 0 && c.length <= MAX_FILE_BEAT);
      if (const auto* notes = c.notes())
        for (const Note& n : *notes)
          check(n.key <= 127 && n.start >= 0 && n.length >= 0 && n.velocity >= 0 && n.velocity <= 1);
    }
  }
  // The written text of a project without audio reads back as the same project.
  bool has_audio = false;
  for (const Track& t : p.tracks)
    for (const Clip& c : t.clips) has_audio |= c.is_audio();
  const std::string written = build_project_text(p, "fuzz");
  if (!has_audio) {
    auto again = parse_project(written, folder, 44100);
    check(again.ok() && build_project_text(*again, "fuzz") == written);
  }
  (void)build_midi_file(p);
  return 0;
}
