#pragma once
// The settings page "Tax Settings": the tax switch and the preset chips store at once;
// a rate typed into the field is stored by "Save Changes" when it reads as a number from
// 0 to 100. The cart follows both values. The field is filled once when the page opens.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class ChoiceChip;
class QLineEdit;
class SwitchTile;

class TaxSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TaxSettingsScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  [[nodiscard]] QCoro::Task<void> saveRate();

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_settings;
  SwitchTile* m_enable;
  QLineEdit* m_rate;
  std::vector<std::pair<double, ChoiceChip*>> m_chips;
};
