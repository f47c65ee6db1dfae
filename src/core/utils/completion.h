#pragma once
// A value that arrives once, awaited by coroutines. The navigator, the overlays and the
// image loader hand one out per request; whoever finishes the request completes it.
//
//   auto done = Completion<QVariant>::create();
//   ... elsewhere: done->complete(result);
//   QVariant r = co_await Completion<QVariant>::wait(done);
//
// Waiters resume inside complete(), in the order they started waiting, so the completer
// must have its own state settled before calling it. A value completed twice keeps the
// first. Waiters of a completion that is never completed are never resumed, so owners
// complete theirs when they go away.
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

template <class T>
class Completion : public std::enable_shared_from_this<Completion<T>> {
 public:
  [[nodiscard]] static std::shared_ptr<Completion> create() {
    return std::shared_ptr<Completion>(new Completion());
  }

  [[nodiscard]] bool isDone() const { return m_value.has_value(); }

  // Returns false when a value was already there.
  bool complete(T value) {
    if (m_value) return false;
    m_value = std::move(value);
    auto self = this->shared_from_this();  // a resumed waiter may drop the last owner
    auto waiters = std::exchange(m_waiters, {});
    for (auto handle : waiters) handle.resume();
    return true;
  }

  struct Awaiter {
    std::shared_ptr<Completion> completion;
    [[nodiscard]] bool await_ready() const noexcept { return completion->m_value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { completion->m_waiters.push_back(handle); }
    T await_resume() { return *completion->m_value; }
  };

  [[nodiscard]] static Awaiter wait(std::shared_ptr<Completion> completion) {
    return Awaiter{std::move(completion)};
  }

 private:
  Completion() = default;
  std::optional<T> m_value;
  std::vector<std::coroutine_handle<>> m_waiters;
};
