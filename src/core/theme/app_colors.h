#pragma once
// Colours named once. Screens and delegates use these names, never hex literals.
// Colours that depend on the theme are also reachable through AppTheme::current().colors,
// which is what painted widgets should use so that they follow a theme change.
#include <QColor>

namespace AppColors {

// Colours that carry one meaning across screens.
inline const QColor brandBlue{0xFF1976D2u};  // titles, selection, totals; the primary colour
inline const QColor green{0xFF4CAF50u};      // cash, paid, success; the secondary colour
inline const QColor red{0xFFEA6A60u};        // money still owed, failure, destructive actions
inline const QColor orange{0xFFFF9800u};     // credit sales; the tertiary colour
inline const QColor white{0xFFFFFFFFu};      // text and icons on the colours above
inline const QColor successText{0xFF388E3Cu};  // a status line reporting success (dark green)
inline const QColor darkOrange{0xFFEF6C00u};   // orange as text on a light orange tint
inline const QColor lightBlue{0xFF3A85DCu};    // the figures' fifth colour: stock value, a week's sales
inline const QColor purple{0xFFAD7EEAu};       // the figures' sixth colour: a month's sales
inline const QColor mpesaGreen{0xFF00A650u};   // M-Pesa's own green: its buttons and boxes

// Interaction shades of the colours above (hover, pressed).
inline const QColor brandBlueHover{0xFF1E88E5u};
inline const QColor brandBluePressed{0xFF1565C0u};
inline const QColor brandBlueDeep{0xFF0D47A1u};
inline const QColor redHover{0xFFEE7F76u};
inline const QColor redPressed{0xFFD85A50u};

// The lines of a dashboard alert tile, on the light and on the dark theme.
inline const QColor tileLine{0xFF424242u};
inline const QColor tileLineOnDark{0xFFBDBDBDu};
// A snack bar that informs, neither success nor failure, in both themes.
inline const QColor snackInfo{0xFF323232u};

// Light theme.
inline const QColor lightBackground{0xFFF5F5F5u};
inline const QColor lightSurface{0xFFFFFFFFu};
inline const QColor lightText{0xFF1A1A1Au};
inline const QColor lightMutedText{0xFF646B73u};     // captions, hints, secondary lines
inline const QColor lightOutline{0xFFE3E6EAu};       // card and divider lines
inline const QColor lightStrongOutline{0xFFC9CED4u}; // outlined buttons, unchecked boxes
inline const QColor lightField{0xFFF0F2F5u};         // filled text fields
inline const QColor lightFieldHover{0xFFE8EBEFu};
inline const QColor lightPrimaryTint{0xFFE3EEFAu};   // selection and hover behind primary text
inline const QColor lightDisabledText{0xFFA3A8AEu};
inline const QColor lightDisabledFill{0xFFE4E6E9u};

// Dark theme.
inline const QColor darkBackground{0xFF121212u};
inline const QColor darkSurface{0xFF1E1E1Eu};
inline const QColor darkText{0xFFF5F5F5u};
inline const QColor darkMutedText{0xFFA4A9AFu};
inline const QColor darkOutline{0xFF2F3236u};
inline const QColor darkStrongOutline{0xFF464A50u};
inline const QColor darkField{0xFF2A2C2Fu};
inline const QColor darkFieldHover{0xFF323539u};
inline const QColor darkPrimaryTint{0xFF1B2C40u};
inline const QColor darkDisabledText{0xFF6B7075u};
inline const QColor darkDisabledFill{0xFF2C2E31u};

// Colour arithmetic for painted widgets.
[[nodiscard]] inline QColor withAlpha(QColor c, qreal alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}
// The colour a fraction `t` of the way from `from` to `to` (alpha included).
[[nodiscard]] inline QColor mix(const QColor& from, const QColor& to, qreal t) {
  const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
  return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                          lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// The chat: the conversation's page in the dark theme, and the attach menu's entries.
inline const QColor chatDarkBackground{0xFF0F0F1Au};
inline const QColor attachBlue{0xFF2196F3u};
inline const QColor attachBlueGrey{0xFF607D8Bu};
inline const QColor attachIndigo{0xFF3F51B5u};
inline const QColor attachBrown{0xFF795548u};
inline const QColor attachRed{0xFFF44336u};
inline const QColor attachCyan{0xFF00BCD4u};
inline const QColor attachDeepPurple{0xFF673AB7u};

// Shadows: black, named by what casts them. Layered shadows paint one step per ring,
// each a little wider; the dark theme needs more to show at all.
[[nodiscard]] inline QColor keyShadow(bool dark) { return withAlpha(QColor(Qt::black), dark ? 0.28 : 0.07); }
[[nodiscard]] inline QColor pillShadowStep(bool dark) { return QColor(0, 0, 0, dark ? 16 : 9); }
inline const QColor snackShadowStep{0, 0, 0, 14};  // ring i of 3 is (4 - i) steps strong
inline const QColor paletteShadow{0, 0, 0, 60};
}  // namespace AppColors
