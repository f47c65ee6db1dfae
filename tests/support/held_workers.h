#pragma once
// Holds every worker of the application's pool (async::workers()) while it lives (or until release()), so
// that work handed to a worker meanwhile waits: a test sees the state before the work's
// answer, however fast the worker would have been.
//
//   {
//     HeldWorkers held;
//     screen->search("milk");
//     QVERIFY(!screen->known());
//   }
//   QTRY_VERIFY(screen->known());
#include "core/utils/async.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

class HeldWorkers {
 public:
  HeldWorkers() : m_count(async::workers()->maxThreadCount()), m_gates(std::make_shared<Gates>()) {
    for (int i = 0; i < m_count; ++i)
      async::workers()->start([gates = m_gates] {
        gates->started.release();
        gates->go.acquire();
      });
    m_gates->started.acquire(m_count);
  }
  ~HeldWorkers() { release(); }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

  void release() {
    if (m_released) return;
    m_released = true;
    m_gates->go.release(m_count);
  }

 private:
  // Shared with the held tasks, so that it outlives the last of them.
  struct Gates {
    QSemaphore started;
    QSemaphore go;
  };
  int m_count;
  bool m_released = false;
  std::shared_ptr<Gates> m_gates;
};
