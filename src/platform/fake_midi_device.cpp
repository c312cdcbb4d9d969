/*
 * Implements the test MIDI device around one mutex-guarded State that the device and every
 * connection share, so a connection closed after the device is gone still finds it. Opening checks
 * the named port against the list, records the callback under a fresh id and counts the open; the
 * connection's destructor removes its entry by that id. deliver copies the matching callbacks
 * under the lock and calls them outside it.
 */
#include "platform/fake_midi_device.h"

#include <mutex>

namespace quivertane {

struct FakeMidiDevice::State {
  struct Open {
    uint64_t id;
    size_t index;
    MidiCallback callback;
  };
  std::mutex mutex;
  std::vector<std::optional<std::string>> ports;
  std::optional<std::string> open_error;
  std::function<void()> before_open;
  std::vector<Open> open;
  uint64_t next_id = 1;
  size_t opens = 0;
};

namespace {

class FakeMidiConnection : public MidiConnection {
 public:
  FakeMidiConnection(std::shared_ptr<FakeMidiDevice::State> state, uint64_t id)
      : state_(std::move(state)), id_(id) {}
  ~FakeMidiConnection() override {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->open, [&](const auto& o) { return o.id == id_; });
  }

 private:
  std::shared_ptr<FakeMidiDevice::State> state_;
  uint64_t id_;
};

}  // namespace

FakeMidiDevice::FakeMidiDevice() : state_(std::make_shared<State>()) {}

std::vector<std::optional<std::string>> FakeMidiDevice::input_ports() {
  std::lock_guard lock(state_->mutex);
  return state_->ports;
}

Result<MidiConnectionPtr> FakeMidiDevice::open_input(size_t index, const std::string& name,
                                                     MidiCallback callback) {
  // The hook is copied out and run with the lock released, so it may call set_ports or any other
  // locking member without deadlocking.
  std::function<void()> hook;
  {
    std::lock_guard lock(state_->mutex);
    hook = state_->before_open;
  }
  if (hook) hook();
  std::lock_guard lock(state_->mutex);
  // A port renamed or moved since the caller listed ports fails: with ports {"A", "B"},
  // open_input(1, "A") gives MIDI_INVALID_PORT; a null entry never matches a name.
  if (index >= state_->ports.size() || state_->ports[index] != name) return Error{MIDI_INVALID_PORT};
  if (state_->open_error) return Error{*state_->open_error};
  // Ids start at 1 and are never reused, so erasing by id removes only this connection even when
  // one port is open twice.
  const uint64_t id = state_->next_id++;
  state_->open.push_back({id, index, std::move(callback)});
  ++state_->opens;
  return MidiConnectionPtr(std::make_unique<FakeMidiConnection>(state_, id));
}

void FakeMidiDevice::set_ports(std::vector<std::optional<std::string>> ports) {
  std::lock_guard lock(state_->mutex);
  state_->ports = std::move(ports);
}

void FakeMidiDevice::set_open_error(std::optional<std::string> text) {
  std::lock_guard lock(state_->mutex);
  state_->open_error = std::move(text);
}

void FakeMidiDevice::set_before_open(std::function<void()> hook) {
  std::lock_guard lock(state_->mutex);
  state_->before_open = std::move(hook);
}

void FakeMidiDevice::deliver(size_t index, std::vector<uint8_t> bytes, double timestamp) {
  // The callbacks are copied so one of them can open or close connections without deadlocking on
  // the mutex.
  std::vector<MidiCallback> targets;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& o : state_->open)
      if (o.index == index) targets.push_back(o.callback);
  }
  for (const MidiCallback& cb : targets) cb(timestamp, bytes.data(), bytes.size());
}

size_t FakeMidiDevice::open_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->open.size();
}

size_t FakeMidiDevice::opens() const {
  std::lock_guard lock(state_->mutex);
  return state_->opens;
}

}  // namespace quivertane
