#pragma once
// The project file: a UTF-8 text of tab-separated lines (tempo, loop, tracks, effects,
// automation, clips, notes) with one 32-bit float WAV file per audio clip beside it.
#include <filesystem>
#include <string>
#include <string_view>

#include "audio_io/wav_reader.h"
#include "model/project.h"
#include "model/result.h"

namespace quivertane {

// The first word of every project file.
inline constexpr std::string_view PROJECT_MAGIC = "QUIVERTANE";
// The extension Save gives a chosen path.
inline constexpr std::string_view PROJECT_EXTENSION = "quivra";
// The latest beat a file may place anything at; later values are pulled back to it, so that
// a damaged file cannot make a mixdown render for hours (the assistant's tools stop there too).
inline constexpr double MAX_FILE_BEAT = 10000;

// The text with every TAB, LF and CR replaced by one space.
std::string clean_field(std::string_view text);

// The name stem that clip files take from a project path: its file name without the last
// extension, as valid UTF-8 with TAB, LF and CR cleaned; "project" when there is no name.
std::string project_stem(const std::filesystem::path& project_file);

// "{stem}.audio{n}.wav": the clip file of the n-th audio clip of a save.
std::string clip_file_name(std::string_view stem, size_t n);

// The project file's text; the audio clips name the clip files of `stem`, numbered from 0.
std::string build_project_text(const Project& project, std::string_view stem);

// Writes the project file and its clip files, all or nothing: a failure, a crash or a kill at
// any moment leaves either the previous save or this one, whole. The new clip files are
// written under temporary names, a project file naming them replaces the old one (the one
// step that switches saves), then the clip files take their fixed names and the project file
// is written again naming those. Stale temporaries of this project are removed at the end.
// A `path` that is a symbolic link saves the file it names, clip files beside that file and
// named after it, so that the song reads the same opened either way; the link stays.
Status save_project_files(const Project& project, const std::filesystem::path& path);

// Reads a project text; clip files are read from `folder` and resampled to `sample_rate`,
// all of them together within `budget` decoded samples. Values outside what the editors and
// the engine use are pulled into range.
Result<Project> parse_project(std::string_view text, const std::filesystem::path& folder, float sample_rate,
                              uint64_t budget = DECODE_BUDGET_SAMPLES);

// Reads the file at `path` (a regular file, UTF-8) and parses it with its folder. After a
// successful read, removes the temporaries a killed save of this project left, except the clip
// files the project names. A symbolic link is read as the file it names, with that file's folder.
Result<Project> read_project_file(const std::filesystem::path& path, float sample_rate);

}  // namespace quivertane
