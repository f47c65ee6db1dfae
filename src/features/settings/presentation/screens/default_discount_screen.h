#pragma once
// The settings page "Default Discount": the preset chips store at once; a discount typed
// into the field is stored by "Save Changes" (empty or unreadable text stores 0, anything
// outside 0 to 100 is refused). The field is filled once when the page opens.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class ChoiceChip;
class QLineEdit;

class DefaultDiscountScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DefaultDiscountScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  [[nodiscard]] QCoro::Task<void> save();

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_settings;
  QLineEdit* m_discount;
  std::vector<std::pair<double, ChoiceChip*>> m_chips;
};
