#pragma once
// The application's timers that wait for the world (a payment to arrive, a pause before
// moving on) come from here rather than from QTimer directly, so a test can play minutes
// of waiting in milliseconds. The real source is QTimer on the event loop; ManualTicks
// replaces it while alive and moves the one clock (clock_::now) along with its ticks.
//
//   m_check = TickSource::current().start(5s, TickSource::Repeat, [this] { poll(); });
//   m_check.reset();   // stops it; so does destroying the owner
//
//   ManualTicks ticks;          // in a test: every timer started from now on is played by hand
//   ticks.advance(25s);         // fires what falls due, in order, the clock following
#include "core/utils/clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A running timer; stopping it is destroying it.
class TickTimer {
 public:
  virtual ~TickTimer() = default;
};

class TickSource {
 public:
  enum Mode { Once, Repeat };

  virtual ~TickSource() = default;
  // Calls `fire` after `interval` (and again every `interval` when repeating) until the
  // returned timer is destroyed. `fire` may destroy the timer that called it.
  [[nodiscard]] virtual std::unique_ptr<TickTimer> start(std::chrono::milliseconds interval, Mode mode,
                                                         std::function<void()> fire) = 0;

  // The source in force: the innermost ManualTicks alive, else the event loop's timers.
  [[nodiscard]] static TickSource& current();
};

// Timers played by hand (tests). Installs itself as the current source and fixes the clock
// at `start` while alive; nests like ScopedFixedClock.
class ManualTicks : public TickSource {
 public:
  explicit ManualTicks(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
  ~ManualTicks() override;
  ManualTicks(const ManualTicks&) = delete;
  ManualTicks& operator=(const ManualTicks&) = delete;

  [[nodiscard]] std::unique_ptr<TickTimer> start(std::chrono::milliseconds interval, Mode mode,
                                                 std::function<void()> fire) override;

  // Moves time on by `by`, firing every timer that falls due on the way in order of its
  // due time, with the clock standing at that time while it fires.
  void advance(std::chrono::milliseconds by);
  // Time played since the start.
  [[nodiscard]] std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(m_now); }
  // Timers still running.
  [[nodiscard]] int pending() const;

 private:
  struct Entry;
  class Handle;
  clock_::ScopedFixedClock m_clock;
  QDateTime m_start;
  qint64 m_now = 0;
  quint64 m_sequence = 0;
  std::vector<std::shared_ptr<Entry>> m_entries;
  ManualTicks* m_previous;
};
