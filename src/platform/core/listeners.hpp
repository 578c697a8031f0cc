#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace snack {

/// An ordered list of parameterless callbacks. Adding and removing replace the whole list
/// with one compare-and-swap (retried until it wins), so registrations from several threads
/// are never lost; invoking reads the list once and calls what it saw.
class ListenerList {
 public:
  using Fn = std::function<void()>;
  struct Entry {
    const void* key;  // identifies a callback for removal, as a delegate's target does
    Fn fn;
  };

  ListenerList() = default;
  // A copy (a clone's behaviour) starts with no listeners: registrations are run state.
  ListenerList(const ListenerList&) {}
  ListenerList& operator=(const ListenerList&) = delete;

  void add(const void* key, Fn fn) {
    update([&](std::vector<Entry>& v) { v.push_back({key, std::move(fn)}); });
  }
  /// Takes one registration of `key` out (the latest one); nothing when there is none.
  void remove(const void* key) {
    update([&](std::vector<Entry>& v) {
      for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->key == key) {
          v.erase(std::next(it).base());
          return;
        }
    });
  }
  void invoke() const {
    auto snapshot = list_.load();
    if (!snapshot) return;
    for (const auto& e : *snapshot) e.fn();
  }
  std::size_t size() const {
    auto snapshot = list_.load();
    return snapshot ? snapshot->size() : 0;
  }

 private:
  template <class Edit>
  void update(Edit&& edit) {
    auto old = list_.load();
    for (;;) {
      auto next = std::make_shared<std::vector<Entry>>(old ? *old : std::vector<Entry>{});
      edit(*next);
      std::shared_ptr<const std::vector<Entry>> frozen = std::move(next);
      if (list_.compare_exchange_weak(old, frozen)) return;
    }
  }
  std::atomic<std::shared_ptr<const std::vector<Entry>>> list_;
};

}  // namespace snack
