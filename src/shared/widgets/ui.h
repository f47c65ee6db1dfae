#pragma once
// The small widget vocabulary every screen builds with, so a label or a button is one
// line and looks the same everywhere. Styling comes from the theme's style-sheet hooks
// (app_theme.h); nothing here picks a colour.
//
//   auto* col = ui::column(ui::kGap);
//   col->addWidget(ui::label(tr("Products"), ui::Text::Title));
//   auto* save = ui::button(tr("Save"), ui::Button::Primary, QStringLiteral("saveButton"));
//   auto* add = ui::iconButton(AppIcons::material(QStringLiteral("add")), tr("Add Product"),
//                              QStringLiteral("addProductButton"), 24);
#include "core/theme/app_icons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <QToolButton>

namespace ui {

// The spacing steps, in logical pixels: the gaps between children and the margins around
// them. A gap or margin on a step is named by it. One off the steps keeps its number: the
// sizes between steps (3, 6, 10, 14, 18, 22) pad the dense rows, chips and cards whose
// heights are made of them, and the few larger ones (28, 36, the list ends that leave
// room under the last row for a floating button) are each one screen's own; moving any
// of them to a step would change how that screen looks.
inline constexpr int kGapTiny = 2;
inline constexpr int kGapSmall = 4;
inline constexpr int kGap = 8;
inline constexpr int kGapMedium = 12;
inline constexpr int kGapLarge = 16;
inline constexpr int kGapXLarge = 20;
inline constexpr int kGapSection = 24;
inline constexpr int kGapPage = 32;

// Margins of one size all round, or one across and one up and down:
//   layout->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapMedium));
[[nodiscard]] constexpr QMargins margins(int all) { return {all, all, all, all}; }
[[nodiscard]] constexpr QMargins margins(int across, int upDown) { return {across, upDown, across, upDown}; }

enum class Text { Body, Headline, Title, Subtitle, Caption, Overline };
enum class Tone { Normal, Primary, Success, Error, Warning, Muted };
enum class Button { Neutral, Primary, Outlined, Text, Destructive };

// Always plain text: service and user text is never read as markup.
[[nodiscard]] QLabel* label(const QString& text, Text role = Text::Body, Tone tone = Tone::Normal,
                            QWidget* parent = nullptr);
// The same, wrapping its words (a WrappedLabel, which keeps its heights by width).
[[nodiscard]] QLabel* wrappedLabel(const QString& text, Text role = Text::Body, Tone tone = Tone::Normal,
                                   QWidget* parent = nullptr);
// A money figure: a `MoneyLabel` (shared/widgets/money_text.h), shown whole or not at all.
[[nodiscard]] QLabel* moneyLabel(const QString& text, Text role = Text::Body, Tone tone = Tone::Normal,
                                 QWidget* parent = nullptr);
// Changes a label's tone at run time (re-polishes so the style sheet sees it).
void setTone(QLabel* label, Tone tone);

[[nodiscard]] QPushButton* button(const QString& text, Button variant = Button::Neutral,
                                  const QString& objectName = {}, QWidget* parent = nullptr);

// A borderless button showing one glyph at `iconSize`; the tip is also its accessible name.
[[nodiscard]] QToolButton* iconButton(const Glyph& glyph, const QString& toolTip, const QString& objectName = {},
                                      int iconSize = 22, QWidget* parent = nullptr);

// The top bar of a screen: its headline title (named `objectName`), then the actions the
// screen adds after it, at the right.
[[nodiscard]] QHBoxLayout* titleBar(const QString& title, const QString& objectName);

// Layouts with the theme's gaps and no margins.
[[nodiscard]] QVBoxLayout* column(int gap = kGap, QWidget* parent = nullptr);
[[nodiscard]] QHBoxLayout* row(int gap = kGap, QWidget* parent = nullptr);

// Re-applies the style sheet after a dynamic property changed.
void repolish(QWidget* widget);

// A widget's own text colour and font, given without a style sheet of its own: Qt parses
// such a sheet and polishes the widget and all inside it by it once more, at every build
// of a screen. The colour goes into the widget's palette (one of AppColors' or the
// theme's), so a sheet rule that names a colour for the widget still wins over it.
void setInk(QWidget* widget, const QColor& color);
// The font's weight or pixel size alone, the rest still following the parent's font as a
// sheet's would; a sheet rule of the widget's role that names one still wins over it.
void setWeight(QWidget* widget, QFont::Weight weight);
void setPixelSize(QWidget* widget, int pixelSize);

}  // namespace ui
