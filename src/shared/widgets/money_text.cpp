/*
 * Chooses the font size and the line split at which a figure fits whole, and draws it so. fit
 * makes that choice for both draw and MoneyLabel, and an empty list of lines is the sign that
 * nothing fits and nothing may be drawn. MoneyLabel measures measuredText but draws text, and its
 * size hints and painting leave out the same frame and margins.
 */
#include "shared/widgets/money_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

int widest(const QFontMetrics& metrics, const QStringList& lines) {
  int w = 0;
  for (const QString& line : lines) w = std::max(w, metrics.horizontalAdvance(line));
  return w;
}

}  // namespace

namespace moneytext {

namespace {

// A font set in points has a pixel size of -1, so the size it resolves to is used.
int pixelSizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

}  // namespace

QStringList twoLines(const QString& text) {
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  // A blank at the very start or end would leave one line empty, so such a text stays whole;
  // otherwise only the first blank splits it.
  if (blank <= 0 || blank == text.size() - 1) return {text};
  return {text.left(blank), text.mid(blank + 1)};
}

int Fit::width() const { return lines.isEmpty() ? 0 : widest(QFontMetrics(font), lines); }

Fit fit(const QString& text, const QFont& font, const QSize& room, int floorPixels) {
  // An empty text counts as shown, with one empty line, so it is not taken for a withheld figure.
  if (text.isEmpty()) return {font, {text}};
  const int start = pixelSizeOf(font);
  // Never above the font's own size: an 8 px font with a floor of 10 is tried at 8 only, not
  // enlarged.
  const int floor = std::min(start, std::max(1, floorPixels));
  QFont f = font;
  // Every single-line size is tried before two lines, so a 16 px font goes down to 10 on one line
  // before it wraps at 16.
  for (int px = start; px >= floor; --px) {
    f.setPixelSize(px);
    if (QFontMetrics(f).horizontalAdvance(text) <= room.width()) return {f, {text}};
  }
  const QStringList lines = twoLines(text);
  if (lines.size() == 2) {
    for (int px = start; px >= floor; --px) {
      f.setPixelSize(px);
      const QFontMetrics metrics(f);
      // Two lines take one full height and one line spacing, the distance between their baselines.
      if (metrics.height() + metrics.lineSpacing() <= room.height() && widest(metrics, lines) <= room.width())
        return {f, lines};
    }
  }
  return {font, {}};
}

Fit draw(QPainter* painter, const QRect& box, int flags, const QString& text, const QFont& font, const QColor& color,
         int floorPixels) {
  Fit f = fit(text, font, box.size(), floorPixels);
  if (!f.shown()) return f;
  // The painter's font and pen stay changed after the call when something is drawn.
  painter->setFont(f.font);
  painter->setPen(color);
  // The flags must leave out Qt::TextSingleLine, which would turn the line break into a space.
  painter->drawText(box, flags, f.lines.join(QLatin1Char('\n')));
  return f;
}

int columnWidth(std::initializer_list<std::pair<QString, QFont>> texts, int least, int most) {
  int needed = 0;
  for (const auto& [text, font] : texts) needed = std::max(needed, QFontMetrics(font).horizontalAdvance(text) + 2);
  // The lower bound is applied last and so wins: a need of 80 with least 60 and most 40 gives 60.
  return std::max(least, std::min(needed, most));
}

}  // namespace moneytext

MoneyLabel::MoneyLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setMinimumWidth(0);
}

void MoneyLabel::setFloorPixels(int pixels) {
  m_floor = pixels;
  updateGeometry();
  update();
}

moneytext::Fit MoneyLabel::fitFor(const QSize& room) const {
  moneytext::Fit measured = moneytext::fit(measuredText(), font(), room, m_floor);
  if (!measured.shown()) return measured;
  // The size is chosen for the measured text; what is drawn is the text now shown.
  measured.lines = measured.lines.size() == 1 ? QStringList{text()} : moneytext::twoLines(text());
  return measured;
}

moneytext::Fit MoneyLabel::currentFit() const {
  const int m = margin();
  return fitFor(contentsRect().adjusted(m, m, -m, -m).size());
}

QSize MoneyLabel::sizeHint() const {
  // What the frame, the contents margins and the label's margin take around the text.
  const QSize chrome = size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(measuredText()), metrics.height()) + chrome;
}

QSize MoneyLabel::minimumSizeHint() const {
  const QSize chrome = size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
  QFont floor = font();
  floor.setPixelSize(std::min(std::max(1, m_floor), QFontInfo(font()).pixelSize()));
  const QFontMetrics metrics(floor);
  // As wide as the wider of the two lines at the floor size, but only one line high;
  // heightForWidth asks for the second line's room.
  return QSize(widest(metrics, moneytext::twoLines(measuredText())), metrics.height()) + chrome;
}

int MoneyLabel::heightForWidth(int width) const {
  const QSize chrome = size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
  // Height is left open here, since it is what is being asked for; only the width can rule out the
  // two lines.
  const moneytext::Fit f = fitFor(QSize(width - chrome.width(), QWIDGETSIZE_MAX));
  const QFontMetrics own(font());
  // One line keeps the height of the label's own font even when shrunk, and so does a withheld
  // figure.
  if (f.lines.size() < 2) return own.height() + chrome.height();
  const QFontMetrics metrics(f.font);
  return metrics.height() + metrics.lineSpacing() + chrome.height();
}

void MoneyLabel::paintEvent(QPaintEvent* event) {
  // The frame's painting and not QLabel's, which would also draw the text at its full size.
  QFrame::paintEvent(event);
  const moneytext::Fit f = currentFit();
  if (!f.shown()) return;
  QPainter p(this);
  p.setFont(f.font);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  const int m = margin();
  p.drawText(contentsRect().adjusted(m, m, -m, -m), int(alignment()), f.lines.join(QLatin1Char('\n')));
}

bool MoneyLabel::event(QEvent* event) {
  // A figure withheld for want of room is still there to read, as the tooltip.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && !currentFit().shown()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return QLabel::event(event);
}
