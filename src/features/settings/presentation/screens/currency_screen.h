#pragma once
// The settings page "Currency": one card per currency of a fixed table; tapping one stores
// its code and symbol at once and says so. The card of the stored code is marked; a code
// outside the table marks none.
#include "core/state/provider.h"

#include <QWidget>

#include <vector>

class QAbstractButton;

class CurrencyScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CurrencyScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_settings;
  std::vector<QAbstractButton*> m_cards;
};
