/*
 * Holds the chosen theme mode, starting from the stored number, and maps a mode to a concrete
 * AppTheme. The number written is the enum's position, so reordering ThemeMode would change what
 * existing stored choices mean.
 */
#include "core/providers/theme_provider.h"

#include "core/services/preferences.h"

namespace {

const QString kThemeModeKey = QStringLiteral("themeMode");

ThemeMode storedMode() {
  const QVariant stored = prefs::open()->value(kThemeModeKey, 0);
  bool ok = false;
  const int index = stored.toInt(&ok);
  // A missing key reads as 0, which is system; text that is no number, or a stored 3, also gives
  // system instead of an invalid enum value.
  if (!ok || index < 0 || index > 2) return ThemeMode::system;
  return static_cast<ThemeMode>(index);
}

}  // namespace

ThemeModeNotifier::ThemeModeNotifier() : StateNotifier(ThemeMode::system) { setState(storedMode()); }

QCoro::Task<void> ThemeModeNotifier::setThemeMode(ThemeMode mode) {
  setState(mode);
  auto settings = prefs::open();
  settings->setValue(kThemeModeKey, static_cast<int>(mode));
  settings->sync();
  co_return;
}

const AppTheme& themeFor(ThemeMode mode, bool platformPrefersDark) {
  switch (mode) {
    case ThemeMode::light: return AppTheme::light();
    case ThemeMode::dark: return AppTheme::dark();
    case ThemeMode::system: break;
  }
  return platformPrefersDark ? AppTheme::dark() : AppTheme::light();
}

const state::Provider<ThemeModeNotifier> themeModeProvider{
    "themeMode", [](state::Ref&) { return std::make_unique<ThemeModeNotifier>(); }};
