#pragma once
// Colours named once. Screens and delegates use these names, never hex literals.
#include <QColor>

namespace AppColors {

// Colours that carry one meaning across screens.
inline const QColor brandBlue{0xFF1976D2u};  // titles, selection, totals; the primary colour
inline const QColor green{0xFF4CAF50u};      // cash, paid, success; the secondary colour
inline const QColor red{0xFFEA6A60u};        // money still owed, failure, destructive actions
inline const QColor orange{0xFFFF9800u};     // credit sales; the tertiary colour

// Light theme.
inline const QColor lightBackground{0xFFF5F5F5u};
inline const QColor lightSurface{0xFFFFFFFFu};
inline const QColor lightText{0xFF1A1A1Au};

// Dark theme.
inline const QColor darkBackground{0xFF121212u};
inline const QColor darkSurface{0xFF1E1E1Eu};
inline const QColor darkText{0xFFF5F5F5u};

}  // namespace AppColors
