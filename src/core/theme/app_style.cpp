// The style half of the theme: a theme applied to the running QApplication. The colours,
// palettes and style sheets are app_theme.cpp's, which needs no widget.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/focus_ring.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Whether the application holds a theme's gate sheet rather than its whole one.
bool g_gateSheetApplied = false;

}  // namespace

void AppTheme::apply(const AppTheme& theme, Sheet sheet) {
  makeCurrent(theme);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  QApplication::setFont(AppFonts::font(14, QFont::Medium));
  QApplication::setPalette(theme.palette());
  g_gateSheetApplied = sheet == Sheet::Gate;
  app->setStyleSheet(sheet == Sheet::Gate ? theme.gateStyleSheet() : theme.styleSheet());
  FocusRing::install();
}

void AppTheme::applyWholeSheet() {
  if (!g_gateSheetApplied) return;
  g_gateSheetApplied = false;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(current().styleSheet());
}
