#pragma once
// The Varnok logo, drawn from the embedded SVG at whatever size a screen needs, so it
// stays sharp at every scale factor.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace AppLogo {

inline const QString resourcePath = QStringLiteral(":/logo/logo.svg");

// A square pixmap of `size` logical pixels; transparent when the resource is missing.
[[nodiscard]] QPixmap pixmap(int size, qreal devicePixelRatio = 1.0);
// For window icons: the logo at the usual icon sizes.
[[nodiscard]] QIcon icon();

}  // namespace AppLogo
