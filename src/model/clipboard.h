#pragma once
// The clipboard: empty, some notes (clip-relative), or one clip (audio shared by handle).
#include <variant>
#include <vector>

#include "model/project.h"

namespace quivertane {

struct ClipboardEmpty {
  bool operator==(const ClipboardEmpty&) const = default;
};
struct ClipboardNotes {
  std::vector<Note> notes;
  bool operator==(const ClipboardNotes&) const = default;
};
struct ClipboardClip {
  Clip clip;
  bool operator==(const ClipboardClip&) const = default;
};
using Clipboard = std::variant<ClipboardEmpty, ClipboardNotes, ClipboardClip>;

}  // namespace quivertane
