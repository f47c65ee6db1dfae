#pragma once
// The sign-in gate: decides from the session and the stored PIN flag what the window
// shows, and animates the switch (450 ms: the new page fades in while rising from 4 % of
// its height, the old one the same backwards).
//
//   key          shown
//   "loading"    waiting screen, until the stored session has been read
//   "pin_check"  waiting screen, while the PIN flag is read for the first time
//   "login"      LoginScreen: no session, or a session this gate did not see arrive
//                and no PIN
//   "pin_login"  PinLoginScreen: a session and a PIN not yet entered
//   "pin_setup"  PinSetupScreen: a session that arrived here and no PIN
//   "main"       the shell, once the PIN is entered or created
//
// A page stays (it is not rebuilt) while its key stays the same. The screens sign in,
// sign out and clear the PIN themselves; the gate follows the session.
#include "core/models/user_session.h"
#include "core/state/provider.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AnimatedSwitcher;
struct SessionState;

class AuthWrapper : public QWidget {
  Q_OBJECT
 public:
  using ShellFactory = std::function<QWidget*(state::ProviderContainer&)>;

  explicit AuthWrapper(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~AuthWrapper() override;

  // How the gate makes the shell; until one is set it shows a plain page titled "Varnok".
  static void setShellFactory(ShellFactory factory);

  [[nodiscard]] QString currentKey() const;
  [[nodiscard]] QWidget* currentChild() const;
  // Every key shown by this gate, in order.
  [[nodiscard]] const QStringList& keyHistory() const;

  // The rules of the table above, without widgets.
  struct PinFlag {
    bool firstEvaluationRunning = true;
    bool failed = false;
    bool isSet = false;
  };
  [[nodiscard]] static QString chooseKey(const SessionState& session, const PinFlag& pin, bool justSignedIn,
                                         bool unlocked);

 private:
  void onSession(const SessionState& next);
  void scheduleBuild();
  void build();
  [[nodiscard]] QWidget* buildChild(const QString& key);
  void onPinEntered();
  void onPinCreated();

  state::ProviderContainer& m_container;  // Not owned; outlives the gate.
  bool m_justSignedIn = false;
  bool m_unlocked = false;
  bool m_sawFirstValue = false;
  bool m_firstArrivalIsChange = false;
  bool m_hadSession = false;
  bool m_buildPending = false;
  AnimatedSwitcher* m_switcher;  // Owned (child).
  state::ProviderSubscription m_sessionSubscription;
  state::ProviderSubscription m_pinSubscription;
};
