#pragma once
// Typed per-widget temporary storage under fixed ids. A value that is absent, or stored
// with another type, reads as absent (callers then use their default).
#include <any>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace quivertane {

using WidgetId = uint64_t;

// A fixed id from a name (FNV-1a), so ids are stable across runs and modules.
constexpr WidgetId widget_id(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

class WidgetStore {
 public:
  template <class T>
  std::optional<T> get(WidgetId id) const {
    auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return std::nullopt;
  }
  template <class T>
  T get_or(WidgetId id, T fallback) const {
    auto v = get<T>(id);
    return v ? *v : fallback;
  }
  template <class T>
  void set(WidgetId id, T value) {
    // Over a value of the same type in place: a value stored every frame allocates nothing.
    std::any& slot = values_[id];
    if (T* v = std::any_cast<T>(&slot)) *v = std::move(value);
    else slot = std::move(value);
  }
  void remove(WidgetId id) { values_.erase(id); }
  void clear() { values_.clear(); }

 private:
  std::unordered_map<WidgetId, std::any> values_;
};

}  // namespace quivertane
