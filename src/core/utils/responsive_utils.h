#pragma once
// Width classes and width-dependent values, so that layouts switch at the same window
// widths everywhere: mobile below 600, tablet from 600 to below 1200, desktop from 1200.
// Every operation takes the window's logical width, or a widget whose window it reads.
#include <optional>

class QWidget;

class ResponsiveUtils {
 public:
  ResponsiveUtils() = delete;

  static constexpr int kTabletFrom = 600;
  static constexpr int kDesktopFrom = 1200;

  [[nodiscard]] static constexpr bool isMobile(int width) { return width < kTabletFrom; }
  [[nodiscard]] static constexpr bool isTablet(int width) { return width >= kTabletFrom && width < kDesktopFrom; }
  [[nodiscard]] static constexpr bool isDesktop(int width) { return width >= kDesktopFrom; }

  template <class T>
  [[nodiscard]] static constexpr T value(int width, T mobile, T tablet, T desktop) {
    if (isDesktop(width)) return desktop;
    if (isTablet(width)) return tablet;
    return mobile;
  }
  // A missing tablet value is 1.25 times mobile's, a missing desktop value 1.5 times.
  [[nodiscard]] static double spacing(int width, double mobile = 8, std::optional<double> tablet = std::nullopt,
                                      std::optional<double> desktop = std::nullopt);
  // 16 on mobile widths.
  [[nodiscard]] static double padding(int width, double tablet = 24, double desktop = 32);
  // The width divided by 240, held within 1 to 4.
  [[nodiscard]] static int adaptiveColumns(int width);
  // 800 on desktop, 600 on tablet, 0.9 times the width on mobile.
  [[nodiscard]] static double dialogWidth(int width);

  // The same, reading the width of the widget's window (0 without a widget).
  [[nodiscard]] static int windowWidth(const QWidget* widget);
  [[nodiscard]] static bool isMobile(const QWidget* w) { return isMobile(windowWidth(w)); }
  [[nodiscard]] static bool isTablet(const QWidget* w) { return isTablet(windowWidth(w)); }
  [[nodiscard]] static bool isDesktop(const QWidget* w) { return isDesktop(windowWidth(w)); }
  template <class T>
  [[nodiscard]] static T value(const QWidget* w, T mobile, T tablet, T desktop) {
    return value(windowWidth(w), mobile, tablet, desktop);
  }
  [[nodiscard]] static double spacing(const QWidget* w, double mobile = 8, std::optional<double> tablet = std::nullopt,
                                      std::optional<double> desktop = std::nullopt) {
    return spacing(windowWidth(w), mobile, tablet, desktop);
  }
  [[nodiscard]] static double padding(const QWidget* w, double tablet = 24, double desktop = 32) {
    return padding(windowWidth(w), tablet, desktop);
  }
  [[nodiscard]] static int adaptiveColumns(const QWidget* w) { return adaptiveColumns(windowWidth(w)); }
  [[nodiscard]] static double dialogWidth(const QWidget* w) { return dialogWidth(windowWidth(w)); }
};
