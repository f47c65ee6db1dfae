/*
 * Paints a navigation entry by hand in one of three layouts fixed at construction. The style
 * decides the size limits in the constructor, the matching hint in sizeHint and the branch taken
 * in paintEvent, so a change of dimensions has to be carried through all three. Selection is set
 * from outside through setSelected; a click does not change it here.
 */
#include "features/shell/presentation/widgets/nav_button.h"

#include "features/shell/presentation/widgets/shell_style.h"

#include <QFontMetrics>
#include <QPainter>

namespace shell {

NavButton::NavButton(Style style, QString label, Glyph icon, Glyph activeIcon, QWidget* parent)
    : PaintedButton(parent), m_style(style), m_label(std::move(label)), m_icon(std::move(icon)),
      m_activeIcon(std::move(activeIcon)) {
  setAccessibleName(m_label);
  // The compact rail draws no label, so the tooltip is what names the entry on screen.
  if (style == Style::RailCompact) setToolTip(m_label);
  switch (style) {
    case Style::RailExtended: setFixedHeight(48); break;
    case Style::RailCompact: setFixedSize(64, 52); break;
    case Style::Bottom: setMinimumHeight(kBottomBarHeight - 8); break;
  }
}

// Mirrors the state in a dynamic property. The repaint is needed because paintEvent reads
// m_selected for the glyph, colours and font weight.
void NavButton::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  setProperty("selected", selected);
  update();
}

QSize NavButton::sizeHint() const {
  if (m_style == Style::RailExtended) return {kExtendedRailWidth - 24, 48};
  if (m_style == Style::RailCompact) return {64, 52};
  return {72, kBottomBarHeight - 8};
}

void NavButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors();
  const QColor fg = m_selected ? c.primary : c.mutedText;
  const QColor labelColor = m_selected ? c.primary : c.text;
  // A selected entry ignores hover, so its tint stays the same under the mouse.
  const bool hover = underMouse() && !m_selected;
  p.setPen(Qt::NoPen);

  if (m_style == Style::RailExtended) {
    const QRectF pill = QRectF(rect()).adjusted(0, 2, 0, -2);
    if (m_selected || hover) {
      p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
      p.drawRoundedRect(pill, 12, 12);
    }
    if (m_selected) {
      // Marker at the left edge: a 48 px button has a 44 px pill, which leaves a bar 20 px high.
      p.setBrush(c.primary);
      p.drawRoundedRect(QRectF(pill.left(), pill.top() + 12, 3, pill.height() - 24), 1.5, 1.5);
    }
    shownIcon().paint(&p, QRectF(pill.left() + 16, pill.center().y() - 11, 22, 22), fg);
    p.setPen(labelColor);
    p.setFont(sizedFont(14, m_selected ? QFont::Bold : QFont::Medium));
    p.drawText(QRectF(pill.left() + 52, pill.top(), pill.width() - 60, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_label);
    return;
  }

  if (m_style == Style::RailCompact) {
    const QRectF pill(width() / 2.0 - 28, height() / 2.0 - 18, 56, 36);
    if (m_selected || hover) {
      p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
      p.drawRoundedRect(pill, 18, 18);
    }
    shownIcon().paint(&p, QRectF(pill.center().x() - 11, pill.center().y() - 11, 22, 22), fg);
    return;
  }

  // Bottom bar: the indicator pill behind the icon, the label below.
  const QRectF pill(width() / 2.0 - 30, 8, 60, 30);
  if (m_selected || hover) {
    p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
    p.drawRoundedRect(pill, 15, 15);
  }
  shownIcon().paint(&p, QRectF(pill.center().x() - 11, pill.center().y() - 11, 22, 22), fg);
  p.setPen(labelColor);
  p.setFont(sizedFont(12, m_selected ? QFont::Bold : QFont::Medium));
  // Measured after setFont, so that the elision fits the weight in use; a 72 px button leaves 68
  // px for the label.
  const QFontMetrics fm(p.font());
  p.drawText(QRectF(2, pill.bottom() + 4, width() - 4, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
             fm.elidedText(m_label, Qt::ElideRight, width() - 4));
}

}  // namespace shell
