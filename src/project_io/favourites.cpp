#include "project_io/favourites.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio_io/regular_file.h"
#include "project_io/atomic_file.h"
#include "text/utf8.h"

namespace quivertane {

std::optional<std::filesystem::path> favourites_path() {
  const char* dir = std::getenv("HOME");
  if (!dir) dir = std::getenv("USERPROFILE");
  if (!dir) return std::nullopt;
  return std::filesystem::path(dir) / ".quivertane_favorites";
}

FavouriteSet parse_favourites(std::string_view text) {
  FavouriteSet out;
  if (!utf8_is_valid(text)) return out;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    const std::string_view name = utf8_trim_space(line);  // also takes a CR before the LF
    if (!name.empty()) out.emplace(name);
  }
  return out;
}

std::string favourites_text(const FavouriteSet& favourites) {
  std::vector<std::string_view> names(favourites.begin(), favourites.end());
  std::sort(names.begin(), names.end());  // byte order: string_view compares as unsigned char
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += '\n';
    out += names[i];
  }
  return out;
}

FavouriteSet load_favourites() {
  const auto path = favourites_path();
  if (!path) return {};
  // Without the checks a pipe would block start-up for good and a link to a device read on
  // until memory ran out.
  auto text = read_regular_file(*path, FAVOURITES_MAX_BYTES);
  if (!text) return {};
  return parse_favourites(*text);
}

void save_favourites(const FavouriteSet& favourites) {
  const auto path = favourites_path();
  if (!path) return;
  // The rename below would put a file in place of a pipe or a device (or of a link to one).
  std::error_code ec;
  const auto status = std::filesystem::status(*path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return;
  // Through a temporary file, so that a crash mid-write never empties the list.
  (void)write_file_atomically(*path, favourites_text(favourites));
}

}  // namespace quivertane
