#pragma once
// The light and the dark theme: one QPalette and one style sheet each, applied to the
// whole application by AppTheme::apply() (the root window does this when the theme
// mode changes). Screens style their widgets through these hooks instead of colours:
//
//   QPushButton[variant="primary"]       filled, primary colour, white text (main action)
//   QPushButton[variant="outlined"]      outline, primary text
//   QPushButton[variant="text"]          no outline, primary text
//   QPushButton[variant="destructive"]   filled, error colour, white text
//   QPushButton (no variant)             neutral outlined button on the surface colour
//   QPushButton[tone="error"]            a text button in the error colour (it removes something);
//                                        on a primary one [tone="success"] is green, "mpesa" M-Pesa's
//   QToolButton                          flat; QToolButton[variant="icon"] a round icon button
//   QFrame[card="true"]                  card: surface colour, 1.5 outline, radius 16
//   QFrame[surface="true"]               bar or panel: surface colour, no outline
//   QFrame[divider="true"]               1 px line in the outline colour
//   QLabel[role="headline"|"title"|"subtitle"|"caption"|"overline"]
//                                        24/20/16 px extra bold to bold; 12 px muted; 11 px bold muted
//   QLabel[tone="primary"|"success"|"error"|"warning"|"muted"]
//                                        text in the brand blue, green, red, orange, muted
//   QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDateEdit
//                                        filled fields, radius 12, 2 px primary outline on focus;
//                                        [error="true"] gives the outline the error colour
//
// A screen's own looks are rules of the sheet too, by its widgets' object names, or by an
// `accent` property naming a colour (accentName). A label's own colour and font are its
// palette and font (ui::setInk, ui::setWeight, ui::setPixelSize), never a sheet of its own.
//
// After changing a dynamic property at run time, re-polish the widget
// (`w->style()->unpolish(w); w->style()->polish(w);`) so the style sheet sees it.
// Painted widgets take colours from AppTheme::current().colors.
#include <QColor>
#include <QPalette>
#include <QString>

#include <chrono>
#include <optional>

struct ThemeColors {
  QColor background;
  QColor surface;
  QColor text;
  QColor mutedText;
  QColor outline;
  QColor strongOutline;
  QColor field;
  QColor fieldHover;
  QColor primaryTint;
  QColor disabledText;
  QColor disabledFill;
  QColor primary;
  QColor onPrimary;
  QColor secondary;
  QColor error;
  QColor tertiary;
};

class AppTheme {
 public:
  enum class Brightness { Light, Dark };

  [[nodiscard]] static const AppTheme& light();
  [[nodiscard]] static const AppTheme& dark();
  // The theme applied last; the light theme before any.
  [[nodiscard]] static const AppTheme& current();

  // Which of a theme's sheets apply() sets: the whole, or the sign-in gate's alone: the
  // rules the gate's pages can match, in the whole sheet's order, so they look the same
  // under either, at a fraction of the parse the first polish costs. The root window holds
  // the gate's until its first frame is painted.
  enum class Sheet { Whole, Gate };
  // When the root puts the whole sheet in place after its first frame: after the sign-in
  // page's entrance (1.1 s) and before the update check can show its dialog (1.5 s).
  static constexpr std::chrono::milliseconds kWholeSheetAfterFirstFrame{1200};

  // Sets the Fusion style (so the palette is honoured on every platform), the palette,
  // the text font and the style sheet on the running QApplication. It is the style half
  // of the theme, built with the screens (app_style.cpp); the rest needs no widget.
  static void apply(const AppTheme& theme, Sheet sheet = Sheet::Whole);
  // Puts the current theme's whole sheet in place of the gate's, which re-polishes every
  // widget; does nothing unless the gate's is what the application holds.
  static void applyWholeSheet();

  // The name the sheet's rules know one of the colours that carry a meaning across screens
  // by (brandBlue, green, red, orange, lightBlue, purple, mpesaGreen), for a property such
  // as a badge's `[badge="green"]`; empty for any other colour.
  [[nodiscard]] static QString accentName(const QColor& color);

  // Whether the platform's own palette is dark. Qt 6.4 has no colour-scheme hint, so this
  // is the lightness of the window colour the platform gave before any theme was applied.
  [[nodiscard]] static bool platformPrefersDark();

  [[nodiscard]] Brightness brightness() const { return m_brightness; }
  [[nodiscard]] bool isDark() const { return m_brightness == Brightness::Dark; }
  [[nodiscard]] const ThemeColors& colors() const { return m_colors; }
  [[nodiscard]] const QPalette& palette() const { return m_palette; }
  // The whole sheet, made at its first use (on the GUI thread, as apply() is).
  [[nodiscard]] const QString& styleSheet() const;
  [[nodiscard]] const QString& gateStyleSheet() const { return m_gateStyleSheet; }

 private:
  AppTheme(Brightness brightness, ThemeColors colors);
  // Makes `theme` the one current() gives, after reading the platform's palette once.
  static void makeCurrent(const AppTheme& theme);

  Brightness m_brightness;
  ThemeColors m_colors;
  QPalette m_palette;
  QString m_gateStyleSheet;
  mutable std::optional<QString> m_styleSheet;
};
