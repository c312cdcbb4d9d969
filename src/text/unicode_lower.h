#pragma once
// Lower-casing of UTF-8 text with the whole Unicode case table, for searches and name lookups
// that must ignore case in any script.
#include <string>
#include <string_view>

namespace quivertane {

// Full Unicode lower-casing of UTF-8 text.
std::string unicode_lower(std::string_view text);

}  // namespace quivertane
