#pragma once
// Names far longer than anything the window can show, as a project file may carry them.
#include <cstddef>
#include <string>

namespace quivertane::test {

// `bytes` of a name in whole characters, some of them two bytes long.
inline std::string long_name(size_t bytes) {
  const std::string piece = "\u00c6therwave Pads ";
  std::string s;
  s.reserve(bytes);
  while (s.size() + piece.size() <= bytes) s += piece;
  return s;
}

}  // namespace quivertane::test
