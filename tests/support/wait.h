#pragma once
// Waiting for a condition while the event loop runs, as QTest::qWaitFor does, but without
// its sleep of 10 ms after every pass: a screen that comes together over turns posts one
// turn at a time, and the sleeps made each turn cost 10 ms of a test's time. Between
// events the wait blocks until the next one arrives (a timer, a socket), so a wait for
// real time spends none of the processor.
//
//   QVERIFY(testenv::waitUntil([&] { return model.rowCount() == 3; }));
#include <chrono>
#include <functional>

namespace testenv {

// True once `done` is true, checked after each pass of the event loop; false when it is
// still false after `timeout`.
[[nodiscard]] bool waitUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace testenv
