#pragma once
// The root window: titled "Varnok", themed from themeModeProvider (a change cross-fades
// over 200 ms), en_US as the one locale, and one AppNavigator whose first page is the
// UpdateChecker wrapped around the sign-in gate.
//
// The gate is made by a factory so the root does not depend on what the gate is:
//
//   MyApp window(container, [](state::ProviderContainer& c) { return new AuthWrapper(c); });
//
// Without one the root shows MyApp::waitingPage, the logo above a small spinner.
// Its icon (the logo) is set on the turn after its first frame, and firstFrameShown()
// then tells what else waits for that frame.
#include "core/state/provider.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppNavigator;
class AppTheme;
class UpdateChecker;
enum class ThemeMode;

class MyApp : public QWidget {
  Q_OBJECT
 public:
  using GateFactory = std::function<QWidget*(state::ProviderContainer&)>;

  // A plain waiting page on the theme background (objectName "waitingPage").
  static QWidget* waitingPage(state::ProviderContainer& container);

  explicit MyApp(state::ProviderContainer& container, GateFactory gate = &MyApp::waitingPage,
                 QWidget* parent = nullptr);
  ~MyApp() override;

  [[nodiscard]] AppNavigator* navigator() const { return m_navigator; }
  [[nodiscard]] UpdateChecker* home() const { return m_home; }
  // The theme the window shows now.
  [[nodiscard]] const AppTheme& theme() const { return *m_theme; }

 Q_SIGNALS:
  // Once, on the turn after the window's first frame was painted.
  void firstFrameShown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void afterFirstFrame();
  void showThemeFor(ThemeMode mode);
  void crossFadeFrom(const QPixmap& snapshot);

  state::ProviderContainer& m_container;  // Not owned; outlives the window.
  AppNavigator* m_navigator = nullptr;
  UpdateChecker* m_home = nullptr;
  const AppTheme* m_theme = nullptr;
  QPointer<QWidget> m_fade;  // the snapshot fading out, while a theme change runs
  bool m_waitingForFrame = false;
  bool m_framePainted = false;
  state::ProviderSubscription m_themeSubscription;
};
