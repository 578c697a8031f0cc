#pragma once
#include <concepts>
#ifdef __EMSCRIPTEN__
#include <snack_coroutine.hpp>  // web/include: emscripten 3.1.6 has coroutines only as experimental
#else
#include <coroutine>
#endif
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace snack {

class Behaviour;
class Frame;
class SequenceScheduler;
struct SequenceEntry;

/// A timed sequence: a coroutine member function of a behaviour returning Sequence.
/// Calling it runs it at once, in the caller's frame, up to its first wait; it belongs
/// to its behaviour from then on.
///
///   Sequence Loader::run() { log("a"); co_await wait(0.3); log("b"); }
class Sequence {
 public:
  struct promise_type {
    template <class B, class... A>
      requires std::derived_from<std::remove_cvref_t<B>, Behaviour>
    explicit promise_type(B& self, A&&...) : owner(&self) {}
    // Coroutine lambdas: the closure comes first, then the behaviour.
    template <class C, class B, class... A>
      requires(!std::derived_from<std::remove_cvref_t<C>, Behaviour> &&
               std::derived_from<std::remove_cvref_t<B>, Behaviour>)
    explicit promise_type(C&, B& self, A&&...) : owner(&self) {}

    Sequence get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    Behaviour* owner;
    SequenceEntry* entry = nullptr;
  };

  Sequence() = default;
  std::uint64_t id() const { return id_; }

 private:
  explicit Sequence(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const;
  void await_resume() const noexcept {}
};

/// Suspends the sequence for `seconds` of game time; wait(0) resumes in the next frame.
inline WaitSeconds wait(double seconds) { return {seconds}; }
inline WaitSeconds next_frame() { return {0}; }

struct SequenceEntry {
  std::coroutine_handle<Sequence::promise_type> handle;
  std::shared_ptr<Behaviour> owner;  // keeps the behaviour alive while its frame runs
  std::uint64_t id = 0;
  double resumeAt = 0;
  std::uint64_t minFrame = 0;
  SequenceScheduler* scheduler = nullptr;
  bool running = false;
  bool cancelled = false;
  bool done = false;
  bool waiting = false;  // in the scheduler's queue of waits
};

/// Runs the pending sequences of all behaviours at frame boundaries.
class SequenceScheduler {
 public:
  explicit SequenceScheduler(Frame& frame) : frame_(frame) {}
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  SequenceEntry* add(std::coroutine_handle<Sequence::promise_type> h, Behaviour& owner);
  /// Resumes every sequence whose wait has ended, then frees finished frames.
  void resumeDue();
  /// Ends every pending sequence of `owner`; one that is executing ends at its next wait.
  void stopAll(const Behaviour& owner);
  void stopEverything();
  size_t pending() const;
  size_t pendingOf(const Behaviour& owner) const;
  /// Holds the waits of the sequences whose owner `held` names: they keep the time they had
  /// left and resume only after release, that much later. Sequences of other owners go on.
  void hold(const std::function<bool(const Behaviour&)>& held);
  void release();

 private:
  friend struct WaitSeconds;
  friend struct Sequence::promise_type::FinalAwaiter;
  void enqueue(SequenceEntry* e);
  /// Marks an entry that is not on the stack as over, for the next sweep to free.
  void finish(SequenceEntry* e);
  void sweep();
  Frame& frame_;
  // By id, which is creation order: the order of resumes within a frame and of frees.
  std::map<std::uint64_t, std::unique_ptr<SequenceEntry>> entries_;
  // The waits by resume time, then creation: a frame looks at the due ones only.
  std::map<std::pair<double, std::uint64_t>, SequenceEntry*> waiting_;
  std::unordered_map<const Behaviour*, std::vector<SequenceEntry*>> byOwner_;
  std::vector<SequenceEntry*> finished_;  // over and off the stack, not yet freed
  std::vector<SequenceEntry*> due_;       // this frame's resumes
  std::vector<std::pair<std::uint64_t, double>> held_;  // held waits: id and the time they had left
  std::uint64_t nextId_ = 1;
  bool resuming_ = false;
};

}  // namespace snack
