#pragma once
// Hands the failure of a running stream from the thread that hears of it (the stream's own, or
// the sound server's) to the GUI thread, which drops the stream and says so.
// Implements: the first failure's text kept in room held from the start, then a flag that says
// it is there; the GUI thread takes it once. A stream error callback that prints, hands over
// and wakes the GUI.
// Does not: allocate, lock or block on the reporting side; keep a second failure of the stream.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio_device.h"
#include "platform/repaint.h"

namespace quivertane {

class StreamLoss {
 public:
  // Bytes of a failure's text that are kept; a longer text is cut at a character boundary.
  static constexpr size_t TEXT_ROOM = 512;

  // Any thread: keeps the text of the first failure; later ones are ignored. Atomic operations
  // and a copy into the room, nothing else.
  void report(std::string_view text) noexcept;
  // GUI thread: the text of a failure reported since, or none; each failure is taken once.
  std::optional<std::string> take();

 private:
  enum : uint32_t { CLEAR, WRITING, REPORTED, TAKEN };
  std::atomic<uint32_t> state_{CLEAR};
  size_t length_ = 0;  // written before state_ becomes REPORTED, read after
  char text_[TEXT_ROOM] = {};
};
using StreamLossPtr = std::shared_ptr<StreamLoss>;

// A stream's error callback: `print` (the stream's line on standard error), then the hand-over
// to `loss`, then a repaint request on `wake` so that the next frame comes at once.
AudioErrorCallback handing_over_loss(AudioErrorCallback print, StreamLossPtr loss, RepaintHandlePtr wake);

}  // namespace quivertane
