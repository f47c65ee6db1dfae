#pragma once
// The pieces the settings pages are built from, so each page reads as its list of
// contents: the page frame (app bar over a scrolling column, at most kMaxWidth wide and
// centred on wide windows), cards with a heading, labelled fields with a leading icon,
// the full-width "Save Changes" button, tinted icon boxes, the information card, choice
// chips and switch tiles. Styling comes from the theme; nothing here stores a setting.
//
//   auto* column = settingsui::page(this, QStringLiteral("Tax Settings"), QStringLiteral("taxSettingsBody"));
//   auto* card = settingsui::card(QStringLiteral("vatRateCard"));
//   auto* inside = settingsui::cardColumn(card);
//   m_rate = settingsui::lineField(inside, QStringLiteral("Tax Rate (%)"), AppIcons::line(LineIcon::PercentageCircle),
//                                  QStringLiteral("taxRateField"));
#include "core/theme/app_icons.h"
#include "shared/widgets/painted_button.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;

namespace settingsui {

inline constexpr int kMaxWidth = 720;

// Builds the page frame on `page` (its app bar titled `title`) and returns the column to
// fill; the column ends with a stretch added by the caller when it wants one. When the
// frame is built on a part of the pushed page, `pushed` names the page the back button pops.
QVBoxLayout* page(QWidget* page, const QString& title, const QString& bodyName, QWidget* pushed = nullptr);

[[nodiscard]] QFrame* card(const QString& objectName = {}, QWidget* parent = nullptr);
// The card's column with the card padding.
QVBoxLayout* cardColumn(QFrame* card, int gap = 12);
[[nodiscard]] QLabel* heading(const QString& text, QWidget* parent = nullptr);
[[nodiscard]] QFrame* divider(QWidget* parent = nullptr);

// A small rounded box tinted with `color`, the glyph in that colour.
[[nodiscard]] QWidget* iconBox(const Glyph& glyph, QColor color, int size = 40, QWidget* parent = nullptr);
// A round avatar in the primary tint holding one glyph.
[[nodiscard]] QWidget* iconAvatar(const Glyph& glyph, int diameter, QWidget* parent = nullptr);

// A caption above a one-line field with `glyph` inside at its start; adds both to `into`.
QLineEdit* lineField(QVBoxLayout* into, const QString& label, const Glyph& glyph, const QString& objectName,
                     const QString& text = {});
// The same for text of several lines, `lines` of them tall before it scrolls.
QPlainTextEdit* textArea(QVBoxLayout* into, const QString& label, const Glyph& glyph, const QString& objectName,
                         int lines, const QString& text = {}, const QString& hint = {});
// A muted text at the end inside a field ("%").
void addSuffix(QLineEdit* field, const QString& suffix);

// The full-width raised button with the tick icon, "Save Changes" unless told.
[[nodiscard]] QPushButton* saveButton(const QString& objectName, const QString& label = QStringLiteral("Save Changes"),
                                      QWidget* parent = nullptr);

// A card in the primary tint: an icon and a wrapped text.
[[nodiscard]] QFrame* infoCard(const Glyph& glyph, const QString& text, const QString& objectName, int textPixels = 14,
                               QWidget* parent = nullptr);

// A typed number: none for empty or unreadable text and for "nan" and "inf", which a
// float reader would take as numbers and which pass any range check.
[[nodiscard]] std::optional<double> readNumber(const QString& text);
// 16 -> "16.0", 7.26 -> "7.3".
[[nodiscard]] QString oneDecimal(double value);

}  // namespace settingsui

// A rounded chip that shows whether its value is the chosen one; a click only reports.
class ChoiceChip : public PaintedButton {
  Q_OBJECT
 public:
  ChoiceChip(const QString& text, const QString& objectName, QWidget* parent = nullptr);

  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return m_selected; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_selected = false;
};

// An entry with a switch: the icon in a tinted box, the title over a muted subtitle, the
// switch at the end. The whole row toggles the switch.
class SwitchTile : public QWidget {
  Q_OBJECT
 public:
  SwitchTile(const Glyph& glyph, const QString& title, const QString& subtitle, const QString& switchName,
             QWidget* parent = nullptr);

  [[nodiscard]] ToggleSwitch* toggle() const { return m_switch; }
  // Shows `on` without reporting a change.
  void setOn(bool on);

 Q_SIGNALS:
  void toggled(bool on);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ToggleSwitch* m_switch;  // Owned (child).
};

// An entry of a settings list: the icon in a tinted box, the title over a muted subtitle,
// and at the end the given widget or else a forward arrow. The whole row is a button.
class SettingsTile : public PaintedButton {
  Q_OBJECT
 public:
  SettingsTile(const Glyph& glyph, const QString& title, const QString& subtitle, const QString& objectName,
               QWidget* parent = nullptr);

  void setSubtitle(const QString& subtitle);
  // Shows another icon in the box.
  void setGlyph(const Glyph& glyph);
  [[nodiscard]] const Glyph& glyph() const { return m_glyph; }
  void setTitleColor(const QColor& color);
  // Puts `trailing` in place of the arrow (null brings the arrow back); the tile owns it.
  void setTrailing(QWidget* trailing);
  [[nodiscard]] QLabel* titleLabel() const { return m_title; }
  [[nodiscard]] QLabel* subtitleLabel() const { return m_subtitle; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Glyph m_glyph;
  QLabel* m_icon;
  QLabel* m_title;
  QLabel* m_subtitle;
  QWidget* m_arrow;
  QWidget* m_trailing = nullptr;
  class QHBoxLayout* m_row;
};

namespace settingsui {

// One numbered section of a legal text: plain text in which line breaks separate
// paragraphs, an empty line separates sub-parts and list items start with "• ".
struct LegalSection {
  QString heading;
  QString body;
};

// Builds a legal page on `page`: the app bar, the bold title, the date of the last
// update and the sections, all scrolling as one.
void legalPage(QWidget* page, const QString& appBarTitle, const QString& title, const QList<LegalSection>& sections,
               const QString& bodyName);

}  // namespace settingsui
