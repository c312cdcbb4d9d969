/*
 * Hands a failure's text from any thread to the GUI thread through one state word that moves only
 * from CLEAR to WRITING to REPORTED to TAKEN. The reporter claims the buffer, fills it and then
 * publishes it. The GUI thread takes it once, and nothing moves the state back to CLEAR.
 */
#include "platform/stream_loss.h"

#include <algorithm>
#include <cstring>

namespace quivertane {

void StreamLoss::report(std::string_view text) noexcept {
  uint32_t clear = CLEAR;
  if (!state_.compare_exchange_strong(clear, WRITING, std::memory_order_acquire)) return;
  size_t n = std::min(text.size(), TEXT_ROOM);
  // Not inside a UTF-8 sequence: back off its continuation bytes.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(text_, text.data(), n);
  length_ = n;
  state_.store(REPORTED, std::memory_order_release);
}

std::optional<std::string> StreamLoss::take() {
  uint32_t reported = REPORTED;
  if (!state_.compare_exchange_strong(reported, TAKEN, std::memory_order_acquire)) return std::nullopt;
  return std::string(text_, length_);
}

AudioErrorCallback handing_over_loss(AudioErrorCallback print, StreamLossPtr loss, RepaintHandlePtr wake) {
  return [print = std::move(print), loss = std::move(loss), wake = std::move(wake)](const std::string& text) {
    if (print) print(text);
    if (loss) loss->report(text);
    if (wake) wake->request_repaint();
  };
}

}  // namespace quivertane
