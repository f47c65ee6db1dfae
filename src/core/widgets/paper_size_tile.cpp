/*
 * Draws one paper size as a checkable-looking tile in two layouts, with no child widgets.
 * setSelected flips m_selected at once and starts an animation that moves m_highlight towards 0 or
 * 1, repainting at each step. paintEvent blends the border and fill from m_highlight, while the
 * icon colour, row label colour and check mark follow m_selected and so switch without a fade.
 */
#include "core/widgets/paper_size_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kCompactWidth = 120;
constexpr int kCompactHeight = 108;
constexpr int kRowHeight = 64;
constexpr qreal kRadius = 12;

Glyph iconOf(PrintPaperSize size) {
  return AppIcons::material(isThermal(size) ? QStringLiteral("receipt_long") : QStringLiteral("description"));
}

}  // namespace

PaperSizeTile::PaperSizeTile(PrintPaperSize size, Shape shape, QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_shape(shape), m_animation(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("paperSizeTile_") + paperSizeName(size));
  setText(paperSizeLabel(size));
  setAccessibleName(paperSizeLabel(size));
  setAccessibleDescription(paperSizeDescription(size));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The keyboard's focus is shown by the theme's one ring, round as the tile is.
  setProperty("focusRadius", int(kRadius));
  // A compact tile keeps its hinted width; a row tile treats its 240 px only as a starting point
  // and grows with its container.
  setSizePolicy(shape == Shape::Compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_animation->setEasingCurve(Motion::easeOut());
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_highlight = v.toReal();
    update();
  });
}

// The early return matters because the print dialog calls this on its tiles at each render;
// without it, unchanged tiles would restart their animation. A change midway starts from the
// present highlight: deselected at 0.4, the tile fades from 0.4 to 0 with no jump.
void PaperSizeTile::setSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  m_animation->stop();
  m_animation->setStartValue(m_highlight);
  m_animation->setEndValue(selected ? 1.0 : 0.0);
  m_animation->setDuration(Motion::durationMs(std::chrono::milliseconds(150)));
  Motion::run(m_animation);
}

QSize PaperSizeTile::sizeHint() const {
  if (m_shape == Shape::Compact) return {kCompactWidth, kCompactHeight};
  return {240, kRowHeight};
}

void PaperSizeTile::paintEvent(QPaintEvent*) {
  const ThemeColors& c = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the outline, so the box is inset by half its width to keep the stroke
  // inside the widget: 0.5 px when plain, 1 px at the full 2 px border.
  const qreal border = 1.0 + m_highlight;
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  p.setPen(QPen(AppColors::mix(c.outline, c.primary, m_highlight), border));
  p.setBrush(AppColors::mix(c.surface, c.primaryTint, m_highlight));
  p.drawRoundedRect(box, kRadius, kRadius);

  QFont labelFont = font();
  labelFont.setPixelSize(14);
  labelFont.setWeight(QFont::Bold);
  QFont descriptionFont = font();
  descriptionFont.setPixelSize(12);
  const QColor iconColor = m_selected ? c.primary : c.mutedText;
  const QString label = paperSizeLabel(m_size);
  const QString description = paperSizeDescription(m_size);

  if (m_shape == Shape::Compact) {
    iconOf(m_size).paint(&p, QRectF(0, 14, width(), 28), iconColor);
    p.setFont(labelFont);
    p.setPen(c.text);
    const QRectF labelBox(8, 48, width() - 16, 20);
    p.drawText(labelBox, Qt::AlignCenter, QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, int(labelBox.width())));
    // The roll sizes' descriptions are too long for one line at this width: they wrap.
    descriptionFont.setPixelSize(11);
    p.setFont(descriptionFont);
    p.setPen(c.mutedText);
    p.drawText(QRectF(6, 70, width() - 12, 30), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, description);
    return;
  }

  iconOf(m_size).paint(&p, QRectF(16, (height() - 26) / 2.0, 26, 26), iconColor);
  const qreal textLeft = 56;
  const qreal checkRoom = m_selected ? 44 : 16;
  // Clamped so that a very narrow tile never yields a negative width. At 240 px the text gets 168
  // px, or 140 px when selected.
  const qreal textWidth = std::max<qreal>(0, width() - textLeft - checkRoom);
  p.setFont(labelFont);
  p.setPen(m_selected ? c.primary : c.text);
  p.drawText(QRectF(textLeft, 12, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, int(textWidth)));
  p.setFont(descriptionFont);
  p.setPen(c.mutedText);
  p.drawText(QRectF(textLeft, 33, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(descriptionFont).elidedText(description, Qt::ElideRight, int(textWidth)));
  // The mark ends 16 px from the right edge and starts 6 px after the 44 px kept free by
  // checkRoom, so it can't cover the text.
  if (m_selected) AppIcons::material(QStringLiteral("check_circle")).paint(&p, QRectF(width() - 38, (height() - 22) / 2.0, 22, 22), c.primary);
}
