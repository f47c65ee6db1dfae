/*
 * Sends a line to the varnok category and to the newest live Capture only.
 */
#include "core/utils/log.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVarnok, "varnok")

namespace devlog {
namespace {
Capture* g_capture = nullptr;
}

void write(const QString& line) {
  qCInfo(lcVarnok).noquote() << line;
  if (g_capture) g_capture->m_lines.push_back(line);
}

// Each remembers the one it displaced, so captures must be destroyed newest first.
Capture::Capture() : m_previous(g_capture) { g_capture = this; }
Capture::~Capture() { g_capture = m_previous; }

int Capture::count(const QString& startsWith) const {
  int n = 0;
  for (const auto& l : m_lines) n += l.startsWith(startsWith) ? 1 : 0;
  return n;
}

}  // namespace devlog
