#pragma once
// The mixer page's numbers: column widths and the strip's short name.
#include <cstddef>
#include <string>
#include <string_view>

namespace quivertane {

inline constexpr size_t SHORT_NAME_LENGTH = 9;

// The first nine characters (Unicode scalars, not bytes) of a track name, nothing added.
std::string strip_short_name(std::string_view name);
// min(70 n + 8, 0.3 W); 70 n + 8 when 0.3 W is not a number.
float strips_column_width(size_t tracks, float width);
// min(0.34 W, 340).
float master_column_width(float width);

}  // namespace quivertane
