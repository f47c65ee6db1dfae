#pragma once
// A plain-text label that wraps its words and keeps the height it found for each width
// while its text, font and margins stay: a wrapped QLabel lays its whole text out again
// at every height asked of it, and a layout asks for the same few widths many times as a
// screen is built and shown (the settings hub's score of tile subtitles). It is a QLabel
// in every other way, to the style sheet and to findChild<QLabel*>.
//
//   auto* subtitle = new WrappedLabel(QStringLiteral("Header, footer, logo"), this);
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QString>

class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

  [[nodiscard]] int heightForWidth(int width) const override;

 private:
  // What the kept heights were measured with.
  mutable QString m_text;
  mutable QFont m_font;
  mutable QMargins m_margins;
  mutable QHash<int, int> m_heights;  // by width
};
