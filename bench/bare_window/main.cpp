// The floor of the start-up figure: a Qt Widgets program of its own, linking Qt Widgets
// and nothing else, that shows a 1280 x 800 window and says "frame" on its standard
// output once the window's first frame is painted, then quits. The bench times both this
// and the application from exec to that line.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

class FirstFrame : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
      m_seen = true;
      // On the next turn, once the painted frame has been flushed to the window.
      QTimer::singleShot(0, qApp, [] {
        std::puts("frame");
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstFrame probe;
  app.installEventFilter(&probe);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Sign in"), &window), 0, Qt::AlignCenter);
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
