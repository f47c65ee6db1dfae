#pragma once
// What the shell shows under "Settings" until the settings screen exists: its title and
// the settings pages that do exist (the editors, categories, printer, PIN, help and the
// legal texts), each opened as a page.
#include "core/state/provider.h"

#include <QWidget>

class SettingsPlaceholder : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPlaceholder(state::ProviderContainer& container, QWidget* parent = nullptr);
};
