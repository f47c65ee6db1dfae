#pragma once
// The page that asks the service to send a password reset link to an address.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

class BusyIndicator;
class QLineEdit;
class QPushButton;

class ForgotPasswordScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ForgotPasswordScreen(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~ForgotPasswordScreen() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void close();
  [[nodiscard]] QCoro::Task<void> sendResetLink();

  state::ProviderContainer& m_container;  // Not owned; outlives the page.
  QLineEdit* m_email;
  QPushButton* m_sendButton;
  BusyIndicator* m_spinner;
  bool m_focused = false;
  state::ProviderSubscription m_authSubscription;
  state::ProviderSubscription m_errorSubscription;
};
