#pragma once
// Whether a widget (or anything inside it) has been painted since the last reset: the
// benches time a change up to the next paint it causes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

class PaintSeen : public QObject {
 public:
  explicit PaintSeen(QWidget* root) : m_root(root) { QCoreApplication::instance()->installEventFilter(this); }
  void reset() { m_seen = false; }
  [[nodiscard]] bool seen() const { return m_seen; }
  // Runs the event loop until the widget was painted; false after `timeoutMs`.
  bool wait(int timeoutMs = 10'000) {
    QElapsedTimer t;
    t.start();
    while (!m_seen && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return m_seen;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_root && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w == m_root || m_root->isAncestorOf(w)) m_seen = true;
    }
    return false;
  }

 private:
  QPointer<QWidget> m_root;
  bool m_seen = false;
};
