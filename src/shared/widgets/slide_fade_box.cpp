/*
 * Draws a child widget shifted and faded through a graphics effect while the layout keeps its
 * place. SlideFadeBox takes on the child's size limits and hints, fills itself with the child, and
 * in apply() turns its fractional offset into pixels for SlideFadeEffect, which paints the
 * picture. setPresence() and each resize go through apply(), which adds the effect when needed and
 * drops it at rest.
 */
#include "shared/widgets/slide_fade_box.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

// ---- SlideFadeEffect ------------------------------------------------------------------

void SlideFadeEffect::setPresence(QPointF offset, qreal opacity) {
  m_offset = offset;
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  updateBoundingRect();
  update();
}

// Covers the old place and the shifted one, so the moved picture is not clipped: a rect 100 wide
// moved by 20 gives 120.
QRectF SlideFadeEffect::boundingRectFor(const QRectF& rect) const { return rect.united(rect.translated(m_offset)); }

void SlideFadeEffect::draw(QPainter* painter) {
  if (m_opacity <= 0.0) return;
  QPoint origin;
  const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
  painter->save();
  painter->setOpacity(painter->opacity() * m_opacity);
  painter->drawPixmap(QPointF(origin) + m_offset, picture);
  painter->restore();
}

// ---- SlideFadeBox ---------------------------------------------------------------------

SlideFadeBox::SlideFadeBox(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
  m_child->setParent(this);
  m_child->installEventFilter(this);
  setSizePolicy(m_child->sizePolicy());
  adoptLimits();
}

void SlideFadeBox::adoptLimits() {
  setMinimumSize(m_child->minimumSize());
  setMaximumSize(m_child->maximumSize());
  updateGeometry();
}

void SlideFadeBox::setPresence(QPointF offset, qreal opacity) {
  m_offset = offset;
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  apply();
}

void SlideFadeBox::apply() {
  const bool atRest = m_opacity >= 1.0 && m_offset.isNull();
  if (atRest) {
    // m_effect is a QPointer and turns null with the deletion, so the next shift builds a new
    // effect.
    if (m_effect) setGraphicsEffect(nullptr);  // deletes the effect
    return;
  }
  if (!m_effect) {
    m_effect = new SlideFadeEffect(this);
    setGraphicsEffect(m_effect);
  }
  // An offset of 0.25 in a box 200 high is 50 pixels; resizeEvent() calls back here because that
  // number depends on the size.
  m_effect->setPresence(QPointF(m_offset.x() * width(), m_offset.y() * height()), m_opacity);
}

QSize SlideFadeBox::sizeHint() const {
  return m_child->sizeHint().expandedTo(m_child->minimumSize()).boundedTo(m_child->maximumSize());
}
QSize SlideFadeBox::minimumSizeHint() const { return m_child->minimumSizeHint().expandedTo(m_child->minimumSize()); }
bool SlideFadeBox::hasHeightForWidth() const { return m_child->hasHeightForWidth(); }
int SlideFadeBox::heightForWidth(int width) const { return m_child->heightForWidth(width); }

void SlideFadeBox::resizeEvent(QResizeEvent*) {
  m_child->setGeometry(rect());
  apply();
}

bool SlideFadeBox::event(QEvent* event) {
  // The child's size hints or limits changed.
  if (event->type() == QEvent::LayoutRequest) adoptLimits();
  return QWidget::event(event);
}

bool SlideFadeBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::LayoutRequest) adoptLimits();
  return QWidget::eventFilter(watched, event);
}
