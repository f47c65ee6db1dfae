// The style half of the theme: a theme applied to the running QApplication. The colours,
// palettes and style sheets are app_theme.cpp's, which needs no widget.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/focus_ring.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

void AppTheme::apply(const AppTheme& theme) {
  makeCurrent(theme);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  QApplication::setFont(AppFonts::font(14, QFont::Medium));
  QApplication::setPalette(theme.palette());
  app->setStyleSheet(theme.styleSheet());
  FocusRing::install();
}
