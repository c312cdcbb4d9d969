#pragma once
// Moving audio between the program and WAV files: import a file as a new audio track,
// export the mixdown, export one file per track.
#include <filesystem>
#include <string>

#include "state/app_state.h"

namespace quivertane {

// Ctrl+I and the import entries: asks for a WAV file and imports it.
void import_audio_dialog(AppState& app);

// Imports the WAV file at `path` as a new audio track with one clip at the playhead's beat.
void import_audio_file(AppState& app, const std::filesystem::path& path);

// Asks for a file and writes the whole song there as 16-bit stereo.
void export_mixdown(AppState& app);

// Asks for a folder and writes one 16-bit stereo file per track, each track alone.
void export_stems(AppState& app);

// The track and clip name an import takes: the file name without its last extension.
std::string import_name(const std::filesystem::path& path);

// "{position:02} - {name}.wav" with every character but letters, digits and spaces as "_".
std::string stem_file_name(size_t position, std::string_view track_name);

}  // namespace quivertane
