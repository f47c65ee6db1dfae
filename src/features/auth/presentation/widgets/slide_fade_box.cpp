/*
 * Shows one child widget shifted and faded while the box itself keeps its place in the layout.
 * setPresence stores an offset and an opacity, and place() gives the child the box's size at the
 * shifted position. Size hints, policy and limits come from the child, so a layout treats the box
 * as it would the child.
 */
#include "features/auth/presentation/widgets/slide_fade_box.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>

SlideFadeBox::SlideFadeBox(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
  m_child->setParent(this);
  m_child->installEventFilter(this);
  setSizePolicy(m_child->sizePolicy());
  adoptLimits();
  place();
}

void SlideFadeBox::adoptLimits() {
  setMinimumSize(m_child->minimumSize());
  setMaximumSize(m_child->maximumSize());
  updateGeometry();
}

void SlideFadeBox::setPresence(QPointF offset, qreal opacity) {
  m_offset = offset;
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  // A graphics effect draws through an offscreen pixmap, so it is there only while the child is
  // translucent.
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

// The offset is a share of the box's size: (0, 0.25) in a box 400 high moves the child 100 pixels
// down.
void SlideFadeBox::place() {
  const QSize s = size();
  m_child->setGeometry(QRect(QPoint(qRound(m_offset.x() * s.width()), qRound(m_offset.y() * s.height())), s));
}

QSize SlideFadeBox::sizeHint() const {
  return m_child->sizeHint().expandedTo(m_child->minimumSize()).boundedTo(m_child->maximumSize());
}
QSize SlideFadeBox::minimumSizeHint() const { return m_child->minimumSizeHint().expandedTo(m_child->minimumSize()); }
bool SlideFadeBox::hasHeightForWidth() const { return m_child->hasHeightForWidth(); }
int SlideFadeBox::heightForWidth(int width) const { return m_child->heightForWidth(width); }

void SlideFadeBox::resizeEvent(QResizeEvent*) { place(); }

bool SlideFadeBox::event(QEvent* event) {
  // The child's size hints or limits changed.
  if (event->type() == QEvent::LayoutRequest) adoptLimits();
  return QWidget::event(event);
}

bool SlideFadeBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::LayoutRequest) adoptLimits();
  return QWidget::eventFilter(watched, event);
}
