#pragma once
// An unbounded multi-producer, single-consumer queue whose producers never take a lock.
//
// The MIDI callback may run inside the sound server's real-time cycle, where waiting on a
// mutex held by the GUI thread would cost an audio period; so producers only do atomic
// operations. Values live in fixed segments linked into a list. The consumer keeps one
// spare segment ready, so a producer allocates only when more than a segment's worth of
// values arrives between two drains. Segments the consumer has left behind are reused or
// freed only when no producer is inside a push (counted by `active_`).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quivertane {

template <class T, size_t SegmentSize = 256>
class EventQueue {
  static_assert(std::is_trivially_copyable_v<T>, "values are copied into raw slots");

 public:
  EventQueue() : head_(new Segment), spare_(new Segment) { tail_.store(head_); }
  ~EventQueue() {
    for (Segment* s = head_; s;) {
      Segment* next = s->next.load();
      delete s;
      s = next;
    }
    for (Segment* s : retired_) delete s;
    delete spare_.load();
  }
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Any thread. Never blocks.
  void push(const T& value) {
    active_.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
      Segment* seg = tail_.load(std::memory_order_seq_cst);
      const size_t i = seg->claimed.fetch_add(1, std::memory_order_acq_rel);
      if (i < SegmentSize) {
        seg->slots[i].value = value;
        seg->slots[i].ready.store(true, std::memory_order_release);
        break;
      }
      // Full: link a next segment (ours or a racing producer's) and move the tail on.
      Segment* next = seg->next.load(std::memory_order_acquire);
      if (!next) {
        Segment* fresh = spare_.exchange(nullptr, std::memory_order_acq_rel);
        if (!fresh) fresh = new Segment;
        Segment* expected = nullptr;
        if (seg->next.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
          next = fresh;
        } else {
          next = expected;
          Segment* none = nullptr;
          if (!spare_.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) delete fresh;
        }
      }
      tail_.compare_exchange_strong(seg, next, std::memory_order_seq_cst);
    }
    active_.fetch_sub(1, std::memory_order_release);
  }

  // The consumer thread only. The oldest value, or none when nothing is ready yet.
  std::optional<T> pop() {
    if (!retired_.empty()) recycle();
    for (;;) {
      if (read_ < SegmentSize) {
        Slot& slot = head_->slots[read_];
        if (!slot.ready.load(std::memory_order_acquire)) return std::nullopt;
        ++read_;
        return slot.value;
      }
      Segment* next = head_->next.load(std::memory_order_acquire);
      if (!next) return std::nullopt;
      Segment* old = head_;
      // No producer may start on a segment we leave: move the tail past it first.
      Segment* expected = old;
      tail_.compare_exchange_strong(expected, next, std::memory_order_seq_cst);
      head_ = next;
      read_ = 0;
      retired_.push_back(old);
      recycle();
    }
  }

 private:
  struct Slot {
    T value{};
    std::atomic<bool> ready{false};
  };
  struct Segment {
    std::array<Slot, SegmentSize> slots;
    std::atomic<size_t> claimed{0};
    std::atomic<Segment*> next{nullptr};
  };

  // Producers that began before the tail moved may still hold a retired segment; once
  // none is inside a push, every later one starts from the new tail.
  void recycle() {
    if (active_.load(std::memory_order_seq_cst) != 0) return;
    for (Segment* s : retired_) {
      for (Slot& slot : s->slots) slot.ready.store(false, std::memory_order_relaxed);
      s->claimed.store(0, std::memory_order_relaxed);
      s->next.store(nullptr, std::memory_order_relaxed);
      Segment* none = nullptr;
      if (!spare_.compare_exchange_strong(none, s, std::memory_order_acq_rel)) delete s;
    }
    retired_.clear();
  }

  Segment* head_;  // consumer only
  size_t read_ = 0;  // consumer only: next slot of head_
  std::vector<Segment*> retired_;  // consumer only
  std::atomic<Segment*> tail_{nullptr};
  std::atomic<Segment*> spare_;
  std::atomic<size_t> active_{0};
};

}  // namespace quivertane
