#include "features/auth/presentation/screens/pin_page.h"

#include "core/utils/motion.h"
#include "features/auth/presentation/widgets/pin_badge.h"
#include "features/auth/presentation/widgets/pin_keypad.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/ui.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The entrance draws one picture of the page's content, shifted and faded, instead of the
// content: an effect that asks for its source at every frame renders the whole keypad
// again each time. The picture is taken again whenever the content may look different:
// the user acts on the page, the content is laid out, resized or restyled, or something
// in it animates (a dot filling, the dots' shake, the Hello row's switch).
class EntrancePicture : public QGraphicsEffect {
 public:
  EntrancePicture(QWidget* page, QWidget* content) : m_content(content) {
    page->installEventFilter(this);
    content->installEventFilter(this);
    for (QWidget* part : content->findChildren<QWidget*>()) part->installEventFilter(this);
  }

  // `offset` in fractions of the content's width and height.
  void setPresence(QPointF offset, qreal opacity) {
    m_offset = offset;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    updateBoundingRect();
    update();
  }

  [[nodiscard]] QRectF boundingRectFor(const QRectF& rect) const override {
    return rect.united(rect.translated(shift(rect)));
  }

 protected:
  void draw(QPainter* painter) override {
    if (m_opacity <= 0.0) return;
    if (m_picture.isNull() || animating()) {
      m_taking = true;
      m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_origin, QGraphicsEffect::NoPad);
      m_taking = false;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(QPointF(m_origin) + shift(sourceBoundingRect()), m_picture);
    painter->restore();
  }

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (m_taking) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::LayoutRequest:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::StyleChange:
      case QEvent::PaletteChange:
      case QEvent::FontChange:
      case QEvent::EnabledChange:
        // Taken at the next frame, once the change has been handled.
        m_picture = QPixmap();
        update();
        break;
      default: break;
    }
    return false;
  }

 private:
  [[nodiscard]] QPointF shift(const QRectF& rect) const {
    return {m_offset.x() * rect.width(), m_offset.y() * rect.height()};
  }
  [[nodiscard]] bool animating() const {
    const auto animations = m_content->findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(),
                       [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
  }

  QWidget* m_content;
  QPointF m_offset;
  qreal m_opacity = 1.0;
  QPixmap m_picture;
  QPoint m_origin;
  bool m_taking = false;
};

}  // namespace

namespace pinpage {

SlideFadeBox* frame(QWidget* page, QWidget* content) {
  page->setAttribute(Qt::WA_StyledBackground, true);
  page->setFocusPolicy(Qt::StrongFocus);
  content->setObjectName(QStringLiteral("pinContent"));
  auto* box = new SlideFadeBox(content, page);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(box, 0, 0, Qt::AlignCenter);
  return box;
}

QVBoxLayout* headerColumn(QWidget* header) {
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  return column;
}

void applyMetrics(const PinMetrics& metrics, QWidget* content, PinBadge* badge, PinDots* dots, PinKeypad* keypad) {
  content->setFixedWidth(std::max(1, metrics.contentWidth));
  badge->setIconSize(metrics.headerIconSize);
  dots->setDotSize(metrics.dotSize);
  keypad->setMetrics(metrics);
}

void routeKey(QKeyEvent* event, const std::function<void(int)>& onDigit, const std::function<void()>& onBackspace) {
  if (event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  if (const auto digit = pinDigitForKey(event)) {
    onDigit(*digit);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    onBackspace();
    event->accept();
    return;
  }
  event->ignore();
}

void hideForEntrance(SlideFadeBox* content) {
  auto* picture = new EntrancePicture(content->parentWidget(), content->child());
  content->setGraphicsEffect(picture);
  picture->setPresence(QPointF(0, 0.1), 0.0);
}

void runEntrance(SlideFadeBox* content) {
  const QPointer<QGraphicsEffect> picture = content->graphicsEffect();
  const auto place = [content, picture](qreal t) {
    if (!picture) return;
    if (t >= 1.0) {
      content->setGraphicsEffect(nullptr);  // at rest: the live content, and the picture freed
      return;
    }
    static_cast<EntrancePicture*>(picture.data())->setPresence(QPointF(0, 0.1 * (1.0 - t)), t);
  };
  tween(content, 0.0, 1.0, std::chrono::milliseconds(700), Motion::easeOutCubic(), place, [place] { place(1.0); });
}

void setTextColor(QLabel* label, const QColor& color) { ui::setInk(label, color); }

}  // namespace pinpage
