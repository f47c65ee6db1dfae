#include "features/auth/presentation/widgets/slide_fade_box.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>

SlideFadeBox::SlideFadeBox(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
  m_child->setParent(this);
  m_child->installEventFilter(this);
  setSizePolicy(m_child->sizePolicy());
  place();
}

void SlideFadeBox::setPresence(QPointF offset, qreal opacity) {
  m_offset = offset;
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  if (m_opacity < 1.0) {
    if (!m_effect) {
      m_effect = new QGraphicsOpacityEffect(m_child);
      m_child->setGraphicsEffect(m_effect);
    }
    m_effect->setOpacity(m_opacity);
  } else if (m_effect) {
    m_child->setGraphicsEffect(nullptr);  // deletes the effect
  }
  place();
}

void SlideFadeBox::place() {
  const QSize s = size();
  m_child->setGeometry(QRect(QPoint(qRound(m_offset.x() * s.width()), qRound(m_offset.y() * s.height())), s));
}

QSize SlideFadeBox::sizeHint() const { return m_child->sizeHint(); }
QSize SlideFadeBox::minimumSizeHint() const { return m_child->minimumSizeHint(); }
bool SlideFadeBox::hasHeightForWidth() const { return m_child->hasHeightForWidth(); }
int SlideFadeBox::heightForWidth(int width) const { return m_child->heightForWidth(width); }

void SlideFadeBox::resizeEvent(QResizeEvent*) { place(); }

bool SlideFadeBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::eventFilter(watched, event);
}
