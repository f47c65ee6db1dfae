/*
 * Serves "now" from the innermost ScopedFixedClock alive, else from the system; nested clocks must
 * end in reverse order, each restoring its predecessor.
 */
#include "core/utils/clock.h"

namespace clock_ {
namespace {
ScopedFixedClock* g_fixed = nullptr;
}

QDateTime now() { return g_fixed ? g_fixed->at() : QDateTime::currentDateTime(); }
qint64 nowMs() { return now().toMSecsSinceEpoch(); }

ScopedFixedClock::ScopedFixedClock(QDateTime at) : m_at(std::move(at)), m_previous(g_fixed) { g_fixed = this; }
ScopedFixedClock::~ScopedFixedClock() { g_fixed = m_previous; }

}  // namespace clock_
