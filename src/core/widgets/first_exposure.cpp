/*
 * Runs the callback straight away if the window is exposed or has no native handle yet; otherwise
 * an event filter on that handle waits for the first expose and then removes itself.
 */
#include "core/widgets/first_exposure.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Lives as a child of the widget, so it goes with it; watches the window until exposed.
class ExposureWatch : public QObject {
 public:
  ExposureWatch(QWindow* handle, QWidget* owner, std::function<void()> then)
      : QObject(owner), m_handle(handle), m_then(std::move(then)) {
    handle->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched == m_handle && m_handle->isExposed()) {
      m_handle->removeEventFilter(this);
      // Taken out, with deletion already queued, because the callback may destroy the widget and
      // this watch with it; no member is touched after the call.
      const std::function<void()> then = std::move(m_then);
      deleteLater();
      then();
    }
    return false;
  }

 private:
  QPointer<QWindow> m_handle;
  std::function<void()> m_then;
};

}  // namespace

void afterFirstExposure(QWidget* widget, std::function<void()> then) {
  QWindow* handle = widget->window()->windowHandle();
  if (!handle || handle->isExposed()) {
    then();
    return;
  }
  new ExposureWatch(handle, widget, std::move(then));
}
