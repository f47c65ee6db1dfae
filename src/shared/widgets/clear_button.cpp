#include "shared/widgets/clear_button.h"

#include "core/utils/async.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <memory>

namespace {

const QString kBundled = QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-16.png");

// The bundled picture, read on a worker. The first picture read in a process looks over
// Qt's image-format plugins first (some 10 ms), which held up the turn that built the
// first screen with a search field, the shell's front screen after the PIN among them.
// A field shows its button only once it holds text, so nothing asks for the picture
// before a keystroke; one asked for before the worker is done is read where it is asked.
struct BundledPicture {
  QIcon icon;  // made from the picture once it is read

  const QIcon& get() {
    if (icon.isNull()) icon = QIcon(QPixmap::fromImage(QImage(kBundled)));
    return icon;
  }
};

QCoro::Task<void> readOnWorker(std::shared_ptr<BundledPicture> picture) {
  auto reading = async::compute([] { return QImage(kBundled); });
  QImage image = co_await std::move(reading);
  if (picture->icon.isNull()) picture->icon = QIcon(QPixmap::fromImage(image));
}

// Draws the bundled picture as an icon made of it would; the picture is read on first use.
class BundledIconEngine : public QIconEngine {
 public:
  explicit BundledIconEngine(std::shared_ptr<BundledPicture> picture) : m_picture(std::move(picture)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    m_picture->get().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return m_picture->get().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return m_picture->get().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return m_picture->get().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return m_picture->get().availableSizes(mode, state);
  }
  bool isNull() override { return false; }
  [[nodiscard]] QIconEngine* clone() const override { return new BundledIconEngine(m_picture); }

 private:
  std::shared_ptr<BundledPicture> m_picture;
};

}  // namespace

void addClearButton(QLineEdit* field) {
  // The style is the application's for its whole life (a theme changes only the palette
  // and the sheet), so its clear icon is too. It is the picture Qt's own styles bundle:
  // asking the style for it first searched the icon themes on disk for one of that name
  // (20 to 30 ms, at the shell's first show), to find none: Windows has no icon themes.
  static const QIcon icon = [field] {
    if (QFile::exists(kBundled)) {
      auto picture = std::make_shared<BundledPicture>();
      async::start(readOnWorker(picture), QStringLiteral("The clear button's picture"));
      return QIcon(new BundledIconEngine(std::move(picture)));
    }
    QStyleOptionFrame option;
    option.initFrom(field);
    return field->style()->standardIcon(QStyle::SP_LineEditClearButton, &option, field);
  }();
  auto* clear = new QAction(icon, QString(), field);
  clear->setObjectName(QStringLiteral("clearAction"));
  field->addAction(clear, QLineEdit::TrailingPosition);
  // The field shows the action as a button of its own, which this Qt does not hide with
  // the action: both follow the text.
  QToolButton* button = nullptr;
  for (QToolButton* b : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->defaultAction() == clear) button = b;
  const auto follow = [clear, button](const QString& text) {
    clear->setVisible(!text.isEmpty());
    if (button) button->setVisible(!text.isEmpty());
  };
  follow(field->text());
  QObject::connect(field, &QLineEdit::textChanged, clear, follow);
  QObject::connect(clear, &QAction::triggered, field, [field] {
    if (field->text().isEmpty()) return;
    field->clear();
    // As a user's edit, the way Qt's own button empties a field.
    Q_EMIT field->textEdited(QString());
  });
}
