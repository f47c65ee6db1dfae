#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Varnok"));
  QLabel label(QStringLiteral("Varnok"));
  label.setWindowTitle(QStringLiteral("Varnok"));
  label.show();
  return QApplication::exec();
}
