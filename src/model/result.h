#pragma once
// A value or an error text: how every module reports a failure to its caller.
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quivertane {

struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const std::string& error() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, Error> v_;
};

// The error text of an allocation that failed (a file or a render too large for memory).
inline constexpr std::string_view OUT_OF_MEMORY_TEXT = "Not enough memory";

// Runs `f`, which returns a Result, with a failed allocation (or a size past what a container
// holds) as the error OUT_OF_MEMORY_TEXT: for reading and writing files of any size.
template <class F>
auto catch_out_of_memory(F f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return Error{std::string(OUT_OF_MEMORY_TEXT)};
  } catch (const std::length_error&) {
    return Error{std::string(OUT_OF_MEMORY_TEXT)};
  }
}

// Success without a value.
struct Ok {};
using Status = Result<Ok>;
inline Status ok_status() { return Ok{}; }

}  // namespace quivertane
