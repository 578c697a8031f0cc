// What the game uses of C++20 and emscripten 3.1.6's libc++ (version 14) does not have yet:
// the floating-point std::from_chars and std::atomic<std::shared_ptr>. web.cmake puts this in
// front of every C++ source of the web build, and of no other build.
#pragma once
#ifdef __cplusplus
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

// --- from_chars for float and double ----------------------------------------------------
// The game reads its decimal numbers (options, scripts, SVG sizes) with it. Same rules as the
// standard's general format: an optional '-', then digits with an optional point and exponent,
// or inf, infinity, nan; no blank or '+' in front; the C locale's point.

namespace snack_web {

inline bool lowerIs(const char* p, const char* last, const char* word) {
  for (; *word; ++p, ++word)
    if (p == last || (*p | 0x20) != *word) return false;
  return true;
}

// The end of the longest number at the start of [first, last), or first when there is none.
inline const char* numberEnd(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (lowerIs(p, last, "infinity")) return p + 8;
  if (lowerIs(p, last, "inf")) return p + 3;
  if (lowerIs(p, last, "nan")) {
    const char* q = p + 3;
    if (q != last && *q == '(') {
      const char* r = q + 1;
      while (r != last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
      if (r != last && *r == ')') return r + 1;
    }
    return q;
  }
  bool digits = false;
  while (p != last && *p >= '0' && *p <= '9') ++p, digits = true;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && *p >= '0' && *p <= '9') ++p, digits = true;
  }
  if (!digits) return first;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && *q >= '0' && *q <= '9') {
      while (q != last && *q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  return p;
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
  const char* end = numberEnd(first, last);
  if (end == first) return {first, std::errc::invalid_argument};
  const std::string text(first, end);  // strtod wants a terminated string
  char* stop = nullptr;
  errno = 0;
  T v;
  if constexpr (sizeof(T) == sizeof(float))
    v = std::strtof(text.c_str(), &stop);
  else
    v = std::strtod(text.c_str(), &stop);
  if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
  if (errno == ERANGE) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

}  // namespace snack_web

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return snack_web::parse(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return snack_web::parse(first, last, value);
}
}  // namespace std

// --- atomic<shared_ptr> ------------------------------------------------------------------
// The listener lists swap their snapshot with it. The web build runs on one thread (no
// -pthread), so a plain shared_ptr behind the same interface is exact there.
#if !defined(__cpp_lib_atomic_shared_ptr)
#ifdef __EMSCRIPTEN_PTHREADS__
#error "the web build's atomic<shared_ptr> is for one thread only"
#endif
namespace std {
template <class T>
struct atomic<shared_ptr<T>> {
  using value_type = shared_ptr<T>;
  static constexpr bool is_always_lock_free = false;
  constexpr atomic() noexcept = default;
  atomic(shared_ptr<T> desired) noexcept : p_(std::move(desired)) {}
  atomic(const atomic&) = delete;
  void operator=(const atomic&) = delete;

  bool is_lock_free() const noexcept { return false; }
  shared_ptr<T> load(memory_order = memory_order_seq_cst) const noexcept { return p_; }
  operator shared_ptr<T>() const noexcept { return p_; }
  void store(shared_ptr<T> desired, memory_order = memory_order_seq_cst) noexcept { p_ = std::move(desired); }
  void operator=(shared_ptr<T> desired) noexcept { p_ = std::move(desired); }
  shared_ptr<T> exchange(shared_ptr<T> desired, memory_order = memory_order_seq_cst) noexcept {
    std::swap(p_, desired);
    return desired;
  }
  bool compare_exchange_strong(shared_ptr<T>& expected, shared_ptr<T> desired,
                               memory_order = memory_order_seq_cst) noexcept {
    // Equal means the same object and the same ownership, as the standard says.
    if (p_ == expected && !p_.owner_before(expected) && !expected.owner_before(p_)) {
      p_ = std::move(desired);
      return true;
    }
    expected = p_;
    return false;
  }
  bool compare_exchange_strong(shared_ptr<T>& expected, shared_ptr<T> desired, memory_order,
                               memory_order) noexcept {
    return compare_exchange_strong(expected, std::move(desired));
  }
  bool compare_exchange_weak(shared_ptr<T>& expected, shared_ptr<T> desired,
                             memory_order = memory_order_seq_cst) noexcept {
    return compare_exchange_strong(expected, std::move(desired));
  }
  bool compare_exchange_weak(shared_ptr<T>& expected, shared_ptr<T> desired, memory_order,
                             memory_order) noexcept {
    return compare_exchange_strong(expected, std::move(desired));
  }

 private:
  shared_ptr<T> p_;
};
}  // namespace std
#endif
#endif
