#pragma once
// The channel from the MIDI callback to the GUI thread: unbounded, and sending never blocks
// (no mutex, see EventQueue). Senders are cheap to clone into each connection's callback.
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "midi_in/event_queue.h"
#include "midi_in/midi_event.h"

namespace quivertane {

struct MidiChannelCore {
  EventQueue<MidiInEvent> queue;
  std::atomic<bool> receiver_alive{true};
};

class MidiEventSender {
 public:
  MidiEventSender() = default;
  explicit MidiEventSender(std::shared_ptr<MidiChannelCore> core) : core_(std::move(core)) {}
  // False when there is no receiving end any more; the event is then dropped.
  bool send(const MidiInEvent& event) const {
    if (!core_ || !core_->receiver_alive.load(std::memory_order_acquire)) return false;
    core_->queue.push(event);
    return true;
  }
  explicit operator bool() const { return core_ != nullptr; }

 private:
  std::shared_ptr<MidiChannelCore> core_;
};

class MidiEventReceiver {
 public:
  MidiEventReceiver() = default;
  explicit MidiEventReceiver(std::shared_ptr<MidiChannelCore> core) : core_(std::move(core)) {}
  MidiEventReceiver(MidiEventReceiver&&) noexcept = default;
  MidiEventReceiver& operator=(MidiEventReceiver&& o) noexcept {
    if (this != &o) { close(); core_ = std::move(o.core_); }
    return *this;
  }
  ~MidiEventReceiver() { close(); }
  // The next waiting event, without blocking. One thread only.
  std::optional<MidiInEvent> try_recv() { return core_ ? core_->queue.pop() : std::nullopt; }
  explicit operator bool() const { return core_ != nullptr; }

 private:
  void close() {
    if (core_) core_->receiver_alive.store(false, std::memory_order_release);
  }
  std::shared_ptr<MidiChannelCore> core_;
};

// A new channel: its sending and receiving ends.
inline std::pair<MidiEventSender, MidiEventReceiver> make_midi_channel() {
  auto core = std::make_shared<MidiChannelCore>();
  return {MidiEventSender(core), MidiEventReceiver(core)};
}

}  // namespace quivertane
