#pragma once
// The user's theme choice, stored in the preference store under "themeMode" as 0 (system),
// 1 (light) or 2 (dark). Read synchronously when the notifier is created, so the root
// window's first frame already has the stored theme.
#include "core/state/provider.h"
#include "core/theme/app_theme.h"

#include <QCoroTask>

enum class ThemeMode { system, light, dark };

class ThemeModeNotifier : public state::StateNotifier<ThemeMode> {
  Q_OBJECT
 public:
  ThemeModeNotifier();

  // The state changes at once; then the choice is stored.
  QCoro::Task<void> setThemeMode(ThemeMode mode);
};

// The theme a mode stands for; system follows the platform's palette.
[[nodiscard]] const AppTheme& themeFor(ThemeMode mode, bool platformPrefersDark = AppTheme::platformPrefersDark());

extern const state::Provider<ThemeModeNotifier> themeModeProvider;
