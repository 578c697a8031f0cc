#include "platform/motion/sequence.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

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
  SequenceEntry* e = h.promise().entry;
  e->running = false;
  e->scheduler->finish(e);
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
    e->scheduler->finish(e);  // stopped while it ran: it ends here, at its next wait
    return;
  }
  const double at = frame.time() + seconds;
  // A wait of no number is over at once, as it always was; the queue needs a time it can order.
  e->resumeAt = std::isnan(at) ? -std::numeric_limits<double>::infinity() : at;
  e->minFrame = frame.frame() + 1;
  e->scheduler->enqueue(e);
}

SequenceScheduler::~SequenceScheduler() {
  for (auto& [id, e] : entries_)
    if (e->handle) e->handle.destroy();
}

SequenceEntry* SequenceScheduler::add(std::coroutine_handle<Sequence::promise_type> h, Behaviour& owner) {
  auto e = std::make_unique<SequenceEntry>();
  e->handle = h;
  e->owner = owner.shared_from_this();
  e->id = nextId_++;
  e->scheduler = this;
  e->running = true;  // it runs at once, up to its first wait
  SequenceEntry* raw = e.get();
  entries_.emplace_hint(entries_.end(), raw->id, std::move(e));
  byOwner_[&owner].push_back(raw);
  return raw;
}

void SequenceScheduler::enqueue(SequenceEntry* e) {
  waiting_.emplace(std::make_pair(e->resumeAt, e->id), e);
  e->waiting = true;
}

void SequenceScheduler::finish(SequenceEntry* e) {
  if (e->done) return;
  e->done = true;
  if (e->waiting) {
    waiting_.erase(std::make_pair(e->resumeAt, e->id));
    e->waiting = false;
  }
  finished_.push_back(e);
}

void SequenceScheduler::resumeDue() {
  const double now = frame_.time();
  const std::uint64_t frame = frame_.frame();
  // Only the front of the queue is due. A wait that began this frame (minFrame) stays for
  // the next; sequences started or waiting again below are not due this frame.
  due_.clear();
  for (auto it = waiting_.begin(); it != waiting_.end() && it->first.first <= now + 1e-6;) {
    SequenceEntry* e = it->second;
    if (e->minFrame > frame) {
      ++it;
      continue;
    }
    e->waiting = false;
    it = waiting_.erase(it);
    due_.push_back(e);
  }
  // Due sequences resume in the order they were started, whatever their resume times.
  std::sort(due_.begin(), due_.end(), [](const SequenceEntry* a, const SequenceEntry* b) { return a->id < b->id; });
  resuming_ = true;
  // Nothing is freed while resuming: the pointers stay valid; one stopped meanwhile is done.
  for (std::size_t i = 0; i < due_.size(); ++i) {
    SequenceEntry* e = due_[i];
    if (e->done || e->running || e->cancelled) continue;
    e->running = true;
    e->handle.resume();
  }
  due_.clear();
  resuming_ = false;
  sweep();
}

void SequenceScheduler::stopAll(const Behaviour& owner) {
  auto it = byOwner_.find(&owner);
  if (it != byOwner_.end()) {
    for (SequenceEntry* e : it->second) {
      if (e->done) continue;
      e->cancelled = true;
      if (!e->running) finish(e);
    }
  }
  if (!resuming_) sweep();
}

void SequenceScheduler::hold(const std::function<bool(const Behaviour&)>& held) {
  const double now = frame_.time();
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    SequenceEntry* e = it->second;
    if (!e->owner || !held(*e->owner)) {
      ++it;
      continue;
    }
    held_.emplace_back(e->id, std::max(0.0, e->resumeAt - now));
    e->waiting = false;
    it = waiting_.erase(it);
  }
}

void SequenceScheduler::release() {
  const double now = frame_.time();
  // By id: one ended meanwhile (its scene left, its behaviour stopped) is gone or done.
  for (const auto& [id, left] : held_) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second->done || it->second->cancelled) continue;
    it->second->resumeAt = now + left;
    enqueue(it->second.get());
  }
  held_.clear();
}

void SequenceScheduler::stopEverything() {
  for (auto& [id, e] : entries_) {
    if (e->done) continue;
    e->cancelled = true;
    if (!e->running) finish(e.get());
  }
  if (!resuming_) sweep();
}

void SequenceScheduler::sweep() {
  if (finished_.empty()) return;
  // Freed in creation order, as they were started.
  std::vector<SequenceEntry*> over = std::move(finished_);
  finished_.clear();
  std::sort(over.begin(), over.end(), [](const SequenceEntry* a, const SequenceEntry* b) { return a->id < b->id; });
  std::vector<std::unique_ptr<SequenceEntry>> dead;
  dead.reserve(over.size());
  std::vector<const Behaviour*> owners;
  for (SequenceEntry* e : over) {
    auto node = entries_.extract(e->id);
    if (owners.empty() || owners.back() != e->owner.get()) owners.push_back(e->owner.get());
    dead.push_back(std::move(node.mapped()));
  }
  // Every entry that is over was in finished_: these are the ones the owners drop now.
  for (const Behaviour* b : owners) {
    auto own = byOwner_.find(b);
    if (own == byOwner_.end()) continue;
    std::erase_if(own->second, [](const SequenceEntry* e) { return e->done; });
    if (own->second.empty()) byOwner_.erase(own);
  }
  // Destroying a frame releases its locals, which may run destructors that start or stop
  // sequences; the tables are already consistent by then.
  for (auto& d : dead) {
    if (d->handle) d->handle.destroy();
    d->handle = {};
  }
}

std::size_t SequenceScheduler::pending() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second->done; }));
}

std::size_t SequenceScheduler::pendingOf(const Behaviour& owner) const {
  auto it = byOwner_.find(&owner);
  if (it == byOwner_.end()) return 0;
  return static_cast<std::size_t>(
      std::count_if(it->second.begin(), it->second.end(), [](const SequenceEntry* e) { return !e->done; }));
}

}  // namespace snack
