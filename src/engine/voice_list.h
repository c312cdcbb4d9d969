#pragma once
// The renderer's sounding voices: slots a voice keeps for its whole life, and the list of
// occupied slots in the order the voices started. A Voice is about 10 KB, so removing voices
// moves slot numbers only, never a voice; a new voice takes a freed slot before a new one.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/voice.h"

namespace quivertane {

static_assert(std::is_trivially_destructible_v<Voice>, "a slot's voice is replaced without destruction");

class VoiceList {
 public:
  template <class V>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Voice;
    using difference_type = std::ptrdiff_t;
    using pointer = V*;
    using reference = V&;
    using Slots = std::conditional_t<std::is_const_v<V>, const std::vector<Voice>, std::vector<Voice>>;

    Iter() = default;
    Iter(Slots* slots, const uint32_t* at) : slots_(slots), at_(at) {}
    reference operator*() const { return (*slots_)[*at_]; }
    pointer operator->() const { return &(*slots_)[*at_]; }
    Iter& operator++() {
      ++at_;
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++at_;
      return old;
    }
    bool operator==(const Iter& o) const { return at_ == o.at_; }

   private:
    Slots* slots_ = nullptr;
    const uint32_t* at_ = nullptr;
  };
  using iterator = Iter<Voice>;
  using const_iterator = Iter<const Voice>;

  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  // The voice at position `i` of the start order.
  Voice& operator[](size_t i) { return slots_[order_[i]]; }
  const Voice& operator[](size_t i) const { return slots_[order_[i]]; }
  iterator begin() { return {&slots_, order_.data()}; }
  iterator end() { return {&slots_, order_.data() + order_.size()}; }
  const_iterator begin() const { return {&slots_, order_.data()}; }
  const_iterator end() const { return {&slots_, order_.data() + order_.size()}; }

  // Room for `n` voices at once: up to that many, adding never allocates. The slots are made
  // here, so their memory is touched now and not by the first voice that takes each one (a
  // page fault per 4 KB, in the audio callback).
  void reserve(size_t n) {
    if (n <= slots_.size()) return;
    order_.reserve(n);
    free_.reserve(n);
    const size_t made = slots_.size();
    slots_.resize(n);
    for (size_t slot = n; slot-- > made;) free_.push_back(static_cast<uint32_t>(slot));  // lowest first
  }
  // Where the slots live; it moves only when more voices sound than were reserved.
  const Voice* data() const { return slots_.data(); }

  // Appends a voice at the end of the start order.
  void push_back(const Voice& voice) {
    emplace_back([&] { return voice; });
  }
  // Appends the voice `make()` returns, built straight in its slot (a free slot's voice has
  // ended, and a Voice needs no destruction), so a new voice costs no 10 KB copy.
  template <class Make>
  void emplace_back(Make&& make) {
    if (free_.empty()) {
      order_.push_back(static_cast<uint32_t>(slots_.size()));
      slots_.push_back(make());
      return;
    }
    const uint32_t slot = free_.back();
    free_.pop_back();
    ::new (static_cast<void*>(&slots_[slot])) Voice(make());  // the prvalue is built in place
    order_.push_back(slot);
  }

  // Drops every voice; the room stays.
  void clear() {
    order_.clear();
    free_.clear();
    for (size_t slot = slots_.size(); slot-- > 0;) free_.push_back(static_cast<uint32_t>(slot));
  }

  // Calls keep(position, voice) for every voice in order and removes those it answers false
  // for; the others keep their order. Work per removed voice is constant.
  template <class Keep>
  void keep_if(Keep&& keep) {
    size_t kept = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
      const uint32_t slot = order_[i];
      // The slots are not in start order in memory: fetch the head of the voice after next
      // meanwhile, and the phasor bank of the next, whose head (its count of sines) came
      // during the voice before.
      if (i + 2 < order_.size()) {
        const char* head = reinterpret_cast<const char*>(&slots_[order_[i + 2]]);
        for (size_t line = 0; line < 4; ++line) __builtin_prefetch(head + 64 * line);
      }
      if (i + 1 < order_.size()) prefetch_bank(slots_[order_[i + 1]]);
      if (keep(i, slots_[slot])) {
        order_[kept++] = slot;
      } else {
        free_.push_back(slot);  // within the room: order_ and free_ together never pass slots_
      }
    }
    order_.resize(kept);
  }

 private:
  std::vector<Voice> slots_;     // every slot made; a free one holds an ended voice or none
  std::vector<uint32_t> order_;  // occupied slots, in start order
  std::vector<uint32_t> free_;   // slots to reuse
};

}  // namespace quivertane
