#pragma once
// The developer log: plain lines, never shown to the user. Tests capture it.
#include <QString>
#include <QStringList>

#include <functional>

namespace devlog {

void write(const QString& line);

// While alive, every line written is also kept here (for tests).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  [[nodiscard]] const QStringList& lines() const { return m_lines; }
  [[nodiscard]] int count(const QString& startsWith) const;

 private:
  friend void write(const QString&);
  QStringList m_lines;
  Capture* m_previous;
};

}  // namespace devlog
