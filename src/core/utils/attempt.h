#pragma once
// The failure boundary inside a coroutine. `async::attempt` awaits a task and gives back
// its outcome, the value or the failure, so the caller can tidy up after the wait and
// then handle the failure (C++ forbids a co_await inside a catch block), in place of
// catching into an exception_ptr by hand:
//
//   QCoro::Task<void> opening = opener(this, fileName);
//   const async::Outcome<void> opened = co_await async::attempt(std::move(opening));
//   if (self) m_busy = false;
//   opened.rethrowIfFailed();   // async::start logs it
//
// Name the task before the wait, as everywhere (GCC 12 and temporaries in co_await).
// Every failure line in the developer log has one form, "<prefix><cause>" (`logFailure`),
// the cause as `async::describe` gives it.
#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace async {

// Writes "<prefix><cause>" to the developer log, e.g. prefix "Dashboard fetch error: ".
void logFailure(const QString& prefix, const std::exception_ptr& failure);

// What a task gave: its value, or the failure it threw.
template <class T>
class Outcome {
 public:
  explicit Outcome(T value) : m_value(std::move(value)) {}
  explicit Outcome(std::exception_ptr failure) : m_failure(std::move(failure)) {}

  [[nodiscard]] bool ok() const { return !m_failure; }
  [[nodiscard]] const std::exception_ptr& failure() const { return m_failure; }
  // Only when ok().
  [[nodiscard]] T& value() & { return *m_value; }
  [[nodiscard]] T&& value() && { return std::move(*m_value); }
  void rethrowIfFailed() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  std::optional<T> m_value;
  std::exception_ptr m_failure;
};

template <>
class Outcome<void> {
 public:
  Outcome() = default;
  explicit Outcome(std::exception_ptr failure) : m_failure(std::move(failure)) {}

  [[nodiscard]] bool ok() const { return !m_failure; }
  [[nodiscard]] const std::exception_ptr& failure() const { return m_failure; }
  void rethrowIfFailed() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  std::exception_ptr m_failure;
};

// Awaits `task` and gives its outcome; never throws.
template <class T>
QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      co_return Outcome<void>();
    } else {
      co_return Outcome<T>(co_await std::move(task));
    }
  } catch (...) {
    co_return Outcome<T>(std::current_exception());
  }
}

}  // namespace async
