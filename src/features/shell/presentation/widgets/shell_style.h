#pragma once
// What the shell's widgets share: their sizes, the texts and icons that appear in more
// than one of them, the font maker and the theme's colours.
#include "core/theme/app_theme.h"
#include "core/theme/line_icons.h"

#include <QFont>
#include <QString>

#include <chrono>

namespace shell {

inline constexpr int kExtendedRailWidth = 220;
inline constexpr int kCompactRailWidth = 80;
inline constexpr int kTabBarHeight = 64;
inline constexpr int kBottomBarHeight = 68;
inline constexpr int kAvatarSize = 44;
inline constexpr int kMenuOffset = 48;  // the account menu opens this far below the button's top
inline constexpr std::chrono::milliseconds kContentFade{220};
inline constexpr std::chrono::milliseconds kTabDecoration{200};

inline const QString kSignOut = QStringLiteral("Sign Out");
inline constexpr char32_t kSignOutIcon = LineIcon::Logout;

[[nodiscard]] inline const ThemeColors& colors() { return AppTheme::current().colors(); }
// The application font at a pixel size and weight.
[[nodiscard]] QFont sizedFont(int pixelSize, QFont::Weight weight);

}  // namespace shell
