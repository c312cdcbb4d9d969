/*
 * Carries out the WAV import and export commands, each reporting to the status line. Import reads
 * the file as mono at the project's rate and adds a track at the playhead. Both exports go through
 * guard_export, so running out of memory becomes a status message. Each exported file is rendered
 * by export_wav through the streaming mixdown; stems are that same export run once per track on a
 * copy of the project.
 */
#include "files/audio_actions.h"

#include <locale.h>
#include <wctype.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <new>

#include "edit/clip_ops.h"
#include "audio_io/wav_reader.h"
#include "audio_io/wav_writer.h"
#include "engine/mixdown.h"
#include "files/dialogs.h"
#include "model/numeric.h"
#include "project_io/atomic_file.h"
#include "text/utf8.h"

namespace quivertane {
namespace {

const FileFilter WAV_FILTER{"WAV audio", "wav"};

// The project's rate saturated into the 32 bits a WAV header holds.
uint32_t file_rate(const Project& p) { return saturating_cast<uint32_t>(p.sample_rate); }

// Letters and digits in the Unicode sense, as the C library's UTF-8 tables know them.
bool is_letter_or_digit(char32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // ASCII is judged without the locale; OR-ing 0x20 folds upper case onto lower, so 'A' (0x41)
  // becomes 'a' (0x61), while '[' (0x5B) becomes '{' and stays out.
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
  // If the UTF-8 locale could not be made, every non-ASCII code point counts as neither.
  return utf8 && iswalnum_l(static_cast<wint_t>(cp), utf8);
}

// Decodes one code point of valid UTF-8 at s[i], advancing i.
char32_t next_valid_code_point(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<uint8_t>(s[i + k])); };
  const char32_t c = b(0);
  char32_t cp;
  size_t len;
  // The lead byte alone sets the length; continuation bytes are not checked. For "é" (C3 A9): 0xC3
  // < 0xE0 gives two bytes, and (0x03 << 6) | 0x29 = 0xE9.
  if (c < 0x80) {
    cp = c, len = 1;
  } else if (c < 0xE0) {
    cp = ((c & 0x1F) << 6) | (b(1) & 0x3F), len = 2;
  } else if (c < 0xF0) {
    cp = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), len = 3;
  } else {
    cp = ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F), len = 4;
  }
  i += len;
  return cp;
}

}  // namespace

std::string import_name(const std::filesystem::path& path) {
  // A path with no file name, such as one ending in a separator, still yields a usable name.
  if (!path.has_filename()) return "Audio";
  return utf8_lossy(path.stem().string());
}

std::string stem_file_name(size_t position, std::string_view track_name) {
  char number[24];
  std::snprintf(number, sizeof number, "%02zu - ", position);
  std::string out = number;
  const std::string name = utf8_lossy(track_name);
  for (size_t i = 0; i < name.size();) {
    const size_t begin = i;
    // The name has been through utf8_lossy just above, which this decoder relies on.
    const char32_t cp = next_valid_code_point(name, i);
    // Each code point not kept becomes one '_', however many bytes it takes: position 3 and
    // "Bass/Lead" give "03 - Bass_Lead.wav".
    if (cp == ' ' || is_letter_or_digit(cp)) {
      out.append(name, begin, i - begin);
    } else {
      out += '_';
    }
  }
  return out + ".wav";
}

void import_audio_file(AppState& app, const std::filesystem::path& path) {
  auto samples = load_wav_mono(path, app.project.sample_rate);
  // Floored so that the clip starts on the whole beat at or before the playhead.
  const Status imported = samples ? add_audio_track(app, import_name(path), std::floor(app.playhead), std::move(*samples))
                                  : Status(Error{samples.error()});
  if (!imported) app.status = "Could not import: " + imported.error();
}

void import_audio_dialog(AppState& app) {
  auto chosen = chosen_path(app, dialogs_of(app).open_file(WAV_FILTER));
  if (!chosen) return;
  import_audio_file(app, *chosen);
}

namespace {

// Runs an export; a render or a file too large for memory is reported like any failure.
void guard_export(AppState& app, const char* failed, const std::function<void()>& run) {
  try {
    // Only std::bad_alloc is turned into a message; any other exception leaves this function.
    run();
  } catch (const std::bad_alloc&) {
    app.status = failed + std::string(OUT_OF_MEMORY_TEXT);
  }
}

// Renders `project` into a 16-bit stereo WAV file at `path`, block by block. The file takes
// the name only once it is whole: a failure leaves whatever was there before. A song the
// mixdown refuses fails before anything is written.
Status export_wav(const std::filesystem::path& path, const Project& project) {
  if (Status s = check_mixdown_length(project); !s) return s;
  return write_export_file(path, [&](int fd) -> Status {
    Result<WavStreamWriter> file = WavStreamWriter::start(fd, WavSpec{2, file_rate(project), false});
    if (!file) return Error{file.error()};
    // Each rendered block is appended as it comes; the first failing append ends the render with
    // its error.
    if (Status s = stream_mixdown(project, [&](std::span<const float> part) { return file->append(part); }); !s)
      return s;
    return file->finish();
  });
}

void write_mixdown(AppState& app) {
  if (app.project.tracks.empty()) {
    app.status = "Nothing to export yet";
    return;
  }
  auto chosen = chosen_path(app, dialogs_of(app).save_file(WAV_FILTER, "Quivertane.wav"));
  if (!chosen) return;
  if (Status s = export_wav(*chosen, app.project); !s) {
    app.status = "Export failed: " + s.error();
    return;
  }
  app.status = "Exported mixdown to " + chosen->string();
}

void write_stems(AppState& app) {
  if (app.project.tracks.empty()) {
    app.status = "Nothing to export yet";
    return;
  }
  auto folder = chosen_path(app, dialogs_of(app).pick_folder());
  if (!folder) return;
  const size_t n = app.project.tracks.size();
  for (size_t i = 0; i < n; ++i) {
    // A fresh copy for each stem, so the mute and solo changes never reach the real project.
    Project solo = clone_project(app.project);
    for (size_t j = 0; j < n; ++j) {
      solo.tracks[j].mute = j != i;
      // Solo is cleared on every track, or a track soloed in the project would silence the one
      // this stem is for.
      solo.tracks[j].solo = false;
    }
    const auto path = *folder / stem_file_name(i + 1, app.project.tracks[i].name);
    // The first failure stops the loop; the stems already written stay on disk.
    if (Status s = export_wav(path, solo); !s) {
      app.status = "Stem export failed: " + s.error();
      return;
    }
  }
  app.status = "Exported " + std::to_string(n) + " stems to " + folder->string();
}

}  // namespace

void export_mixdown(AppState& app) {
  guard_export(app, "Export failed: ", [&] { write_mixdown(app); });
}

void export_stems(AppState& app) {
  guard_export(app, "Stem export failed: ", [&] { write_stems(app); });
}

}  // namespace quivertane
