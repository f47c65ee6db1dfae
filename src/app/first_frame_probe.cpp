#include "app/first_frame_probe.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace firstframe {
namespace {

// The share of the frame's pixels, in percent, that differ from its top-left corner.
double contentPercent(const QImage& frame) {
  if (frame.isNull()) return 0;
  const QImage image = frame.convertToFormat(QImage::Format_RGB32);
  const QRgb background = image.pixel(0, 0);
  qint64 differing = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const int d =
          qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background)) + qAbs(qBlue(p) - qBlue(background));
      if (d > 24) ++differing;
    }
  }
  return 100.0 * double(differing) / double(qMax<qint64>(1, qint64(image.width()) * image.height()));
}

// The resident memory in megabytes, where the system tells it (Linux); 0 elsewhere.
double residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

class Probe : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
      // Looked at on the next turn, once the frame has been flushed to the window.
      if (!m_pending) {
        m_pending = true;
        QTimer::singleShot(0, this, [this] { look(); });
      }
    }
    return false;
  }

 private:
  void look() {
    m_pending = false;
    QWidget* field = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      if (auto* f = top->findChild<QWidget*>(QStringLiteral("emailField")); f && f->isVisible()) field = f;
    }
    if (m_done || !field) return;
    m_done = true;
    QWidget* window = field->window();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The frame is timed as the bare program's is: once it is on screen, before it is read
    // back and looked at. Nothing runs in between, so what is read back is that frame.
    std::puts("frame");
    std::fflush(stdout);
    const QImage frame = screen ? screen->grabWindow(window->winId()).toImage() : QImage();
    std::printf("content_percent=%.2f\nrss_mb=%.1f\n", contentPercent(frame), residentMb());
    std::fflush(stdout);
    // The frame itself, to hold one build's first frame to another's byte for byte.
    if (const QString path = qEnvironmentVariable("VARNOK_FIRST_FRAME_SAVE"); !path.isEmpty()) (void)frame.save(path);
    QCoreApplication::quit();
  }

  bool m_done = false;
  bool m_pending = false;
};

}  // namespace

void installIfAsked() {
  if (qEnvironmentVariableIsEmpty("VARNOK_FIRST_FRAME_PROBE")) return;
  qApp->installEventFilter(new Probe);
}

}  // namespace firstframe
