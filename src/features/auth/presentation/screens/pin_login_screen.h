#pragma once
// Unlocks the session on this computer with the 4-digit PIN, or with Windows Hello when
// the biometric lock is on and the system offers it. The PIN is compared locally with
// the stored digest; nothing goes to the service. "Forgot PIN?" clears the PIN and signs
// out, so the user signs in again with e-mail and password.
#include "core/services/pin_service.h"
#include "core/state/provider.h"
#include "features/auth/presentation/widgets/pin_keypad.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class AnimatedSwitcher;
class PinBadge;
class QLabel;
class QPushButton;
class QVariantAnimation;
class SlideFadeBox;

class PinLoginScreen : public QWidget {
  Q_OBJECT
 public:
  // `onSuccess` runs once, after a correct PIN or a successful Windows Hello check.
  PinLoginScreen(state::ProviderContainer& container, std::function<void()> onSuccess, QWidget* parent = nullptr);
  ~PinLoginScreen() override;

  [[nodiscard]] const QString& enteredPin() const { return m_enteredPin; }
  [[nodiscard]] bool hasError() const { return m_hasError; }
  [[nodiscard]] bool showsPinPad() const { return m_showPinPad; }
  [[nodiscard]] bool biometricBusy() const { return m_biometricBusy; }
  [[nodiscard]] const PinMetrics& metrics() const { return m_metrics; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render();
  void relayout();
  void onNumberPressed(int digit);
  void onBackspace();
  void usePinInstead();
  void startBiometricUnlock();
  void succeed();
  [[nodiscard]] bool helloOffered() const { return m_biometricLockEnabled && m_biometricAvailable; }
  [[nodiscard]] QWidget* buildHelloState(bool busy);
  [[nodiscard]] QCoro::Task<void> validatePin();
  [[nodiscard]] QCoro::Task<void> initBiometrics();
  [[nodiscard]] QCoro::Task<void> tryBiometricUnlock();
  [[nodiscard]] QCoro::Task<void> forgotPin();

  state::ProviderContainer& m_container;  // Not owned; outlives the page.
  std::function<void()> m_onSuccess;
  PinService m_pinService;
  std::chrono::milliseconds m_successPause;

  QString m_enteredPin;
  bool m_hasError = false;
  bool m_biometricLockEnabled = false;
  bool m_biometricAvailable = false;
  bool m_biometricBusy = false;
  bool m_showPinPad = true;
  // From the fourth digit until the answer, and for good after a success: a check or an
  // unlock cannot start twice.
  bool m_checking = false;
  bool m_succeeded = false;
  bool m_started = false;
  PinMetrics m_metrics;
  std::optional<QSize> m_laidOutSize;

  SlideFadeBox* m_entranceBox;
  QWidget* m_content;
  QWidget* m_header;
  PinBadge* m_badge;
  QLabel* m_title;
  QLabel* m_email;
  QLabel* m_status;
  PinDots* m_dots;
  PinKeypad* m_keypad;
  QWidget* m_helloPanel;
  AnimatedSwitcher* m_helloState;
  QPushButton* m_usePinInstead;
  QWidget* m_forgotRow;
  QPushButton* m_forgotButton;
  QPushButton* m_useHelloButton;
  QPointer<QVariantAnimation> m_statusColor;
  QColor m_statusFrom;
  QColor m_statusTo;
  state::ProviderSubscription m_sessionSubscription;
};
