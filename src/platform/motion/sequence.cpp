#include "platform/motion/sequence.hpp"

#include <algorithm>
#include <exception>

#include "platform/core/behaviour.hpp"
#include "platform/core/frame.hpp"

namespace snack {

Sequence Sequence::promise_type::get_return_object() {
  auto h = std::coroutine_handle<promise_type>::from_promise(*this);
  entry = owner->host().sequences().add(h, *owner);
  return Sequence(entry->id);
}

void Sequence::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  // The frame is freed by the scheduler's sweep, never while it is on the stack.
  h.promise().entry->running = false;
  h.promise().entry->done = true;
}

void Sequence::promise_type::unhandled_exception() {
  // An error inside a sequence ends that sequence only.
  try {
    throw;
  } catch (const std::exception& e) {
    owner->host().error(e.what());
  } catch (...) {
    owner->host().error("a timed sequence failed");
  }
}

void WaitSeconds::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const {
  SequenceEntry* e = h.promise().entry;
  const Frame& frame = h.promise().owner->host();
  e->running = false;
  if (e->cancelled) {
    e->done = true;  // stopped while it ran: it ends here, at its next wait
    return;
  }
  e->resumeAt = frame.time() + seconds;
  e->minFrame = frame.frame() + 1;
}

SequenceScheduler::~SequenceScheduler() {
  for (auto& e : entries_)
    if (e->handle) e->handle.destroy();
}

SequenceEntry* SequenceScheduler::add(std::coroutine_handle<Sequence::promise_type> h, Behaviour& owner) {
  auto e = std::make_unique<SequenceEntry>();
  e->handle = h;
  e->owner = owner.shared_from_this();
  e->id = nextId_++;
  e->running = true;  // it runs at once, up to its first wait
  entries_.push_back(std::move(e));
  return entries_.back().get();
}

void SequenceScheduler::resumeDue() {
  const double now = frame_.time();
  const std::uint64_t frame = frame_.frame();
  resuming_ = true;
  // Index loop: sequences started by a resumed one are appended and are not due this frame.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
    SequenceEntry* e = entries_[i].get();
    if (e->done || e->running || e->cancelled) continue;
    if (e->minFrame > frame || e->resumeAt > now + 1e-6) continue;
    e->running = true;
    e->handle.resume();
  }
  resuming_ = false;
  sweep();
}

void SequenceScheduler::stopAll(const Behaviour& owner) {
  for (auto& e : entries_) {
    if (e->done || e->owner.get() != &owner) continue;
    e->cancelled = true;
    if (!e->running) e->done = true;
  }
  if (!resuming_) sweep();
}

void SequenceScheduler::stopEverything() {
  for (auto& e : entries_) {
    e->cancelled = true;
    if (!e->running) e->done = true;
  }
  if (!resuming_) sweep();
}

void SequenceScheduler::sweep() {
  // A frame still on the stack (running) is never destroyed; it is swept after it suspends.
  std::vector<std::unique_ptr<SequenceEntry>> dead;
  auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                  [](const auto& e) { return !(e->done && !e->running); });
  for (auto d = it; d != entries_.end(); ++d) dead.push_back(std::move(*d));
  entries_.erase(it, entries_.end());
  // Destroying a frame releases its locals, which may run destructors that start or stop
  // sequences; the vector is already consistent by then.
  for (auto& d : dead) {
    if (d->handle) d->handle.destroy();
    d->handle = {};
  }
}

std::size_t SequenceScheduler::pending() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->done; }));
}

std::size_t SequenceScheduler::pendingOf(const Behaviour& owner) const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const auto& e) { return !e->done && e->owner.get() == &owner; }));
}

}  // namespace snack
