#include "shared/widgets/wrapped_label.h"

namespace {

// A window resized by hand passes through many widths; the few of a settled layout stay.
constexpr qsizetype kKeptWidths = 8;

}  // namespace

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setText(text);
}

int WrappedLabel::heightForWidth(int width) const {
  // Compared rather than told: QLabel's setters are not virtual, and a style sheet
  // changes the font and margins as it polishes.
  if (text() != m_text || font() != m_font || contentsMargins() != m_margins) {
    m_heights.clear();
    m_text = text();
    m_font = font();
    m_margins = contentsMargins();
  }
  if (const auto kept = m_heights.constFind(width); kept != m_heights.cend()) return *kept;
  const int height = QLabel::heightForWidth(width);
  if (m_heights.size() >= kKeptWidths) m_heights.clear();
  m_heights.insert(width, height);
  return height;
}
