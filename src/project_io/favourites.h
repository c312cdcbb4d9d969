#pragma once
// The favourite instruments file in the user's home folder: one name per line, sorted.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quivertane {

using FavouriteSet = std::unordered_set<std::string>;

// The file's path: HOME (even when empty), else USERPROFILE, joined with the file name;
// none when neither is set.
std::optional<std::filesystem::path> favourites_path();

// The largest favourites file read: the catalogue's names all starred take under 1 KB.
inline constexpr uint64_t FAVOURITES_MAX_BYTES = 1 << 20;

// Reads the favourites; a missing, unreadable or non-UTF-8 file gives an empty set, and so
// does anything but a regular file of at most FAVOURITES_MAX_BYTES (a pipe, a device, a folder).
FavouriteSet load_favourites();
// Rewrites the file from the set; failures are ignored (the set keeps the change). A pipe, a
// device or a folder under the file's name is left as it is, and nothing is written.
void save_favourites(const FavouriteSet& favourites);

// The set a file's text holds: trimmed, non-empty lines (CR LF accepted).
FavouriteSet parse_favourites(std::string_view text);
// The file's text for a set: names in byte order, joined by LF, none after the last.
std::string favourites_text(const FavouriteSet& favourites);

}  // namespace quivertane
