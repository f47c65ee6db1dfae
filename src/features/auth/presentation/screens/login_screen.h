#pragma once
// The e-mail and password sign-in page. It checks the input, asks AuthNotifier to sign
// in and shows what it reports; on success the sign-in gate moves on by itself.
#include "core/state/provider.h"

#include <QWidget>

class AuthLogo;
class BusyIndicator;
class EntranceCurtain;
class QAction;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
struct Route;

class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoginScreen(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~LoginScreen() override;

  // The reset page's own route: in over 300 ms, out over 250 ms, opacity on an ease-in-out
  // curve.
  [[nodiscard]] static Route resetPageRoute();

  [[nodiscard]] bool passwordObscured() const { return m_obscurePassword; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void signIn();
  void openResetPage();
  void togglePasswordVisibility();
  void applyEntrance(qreal t);

  state::ProviderContainer& m_container;  // Not owned; outlives the page.
  bool m_obscurePassword = true;
  bool m_entranceStarted = false;

  AuthLogo* m_logo;
  EntranceCurtain* m_entrance;  // Owned (child of the column).
  int m_titlePiece = 0;
  int m_formPiece = 0;
  int m_buttonPiece = 0;
  QLineEdit* m_email;
  QLineEdit* m_password;
  QAction* m_visibilityToggle;
  QPushButton* m_signInButton;
  BusyIndicator* m_spinner;
  state::ProviderSubscription m_authSubscription;
  state::ProviderSubscription m_errorSubscription;
};
