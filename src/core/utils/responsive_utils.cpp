/*
 * Computes sizes from a window width, mostly by handing one value per width class to value(),
 * which picks among them.
 */
#include "core/utils/responsive_utils.h"

#include <QWidget>

#include <algorithm>

double ResponsiveUtils::spacing(int width, double mobile, std::optional<double> tablet, std::optional<double> desktop) {
  return value(width, mobile, tablet.value_or(mobile * 1.25), desktop.value_or(mobile * 1.5));
}

double ResponsiveUtils::padding(int width, double tablet, double desktop) { return value(width, 16.0, tablet, desktop); }

// Integer division: 700 gives 2, anything below 480 gives 1, and 960 or more gives 4.
int ResponsiveUtils::adaptiveColumns(int width) { return std::clamp(width / 240, 1, 4); }

double ResponsiveUtils::dialogWidth(int width) { return value(width, width * 0.9, 600.0, 800.0); }

int ResponsiveUtils::windowWidth(const QWidget* widget) {
  if (!widget) return 0;
  return widget->window()->width();
}
