#pragma once
// Creates the local 4-digit PIN that later unlocks the session on this computer: typed
// once, then again to confirm. There is no way to skip it and no way back.
#include "core/state/provider.h"
#include "features/auth/presentation/widgets/pin_keypad.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class AnimatedSwitcher;
class BusyIndicator;
class PinBadge;
class QVariantAnimation;
class SlideFadeBox;

class PinSetupScreen : public QWidget {
  Q_OBJECT
 public:
  // `onComplete` runs once, after the PIN is stored.
  PinSetupScreen(state::ProviderContainer& container, std::function<void()> onComplete, QWidget* parent = nullptr);
  ~PinSetupScreen() override;

  [[nodiscard]] const QString& enteredPin() const { return m_enteredPin; }
  [[nodiscard]] const QString& confirmPin() const { return m_confirmPin; }
  [[nodiscard]] bool isConfirming() const { return m_isConfirming; }
  [[nodiscard]] bool isSaving() const { return m_isSaving; }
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
  [[nodiscard]] QWidget* buildPhaseTexts(bool confirming) const;
  [[nodiscard]] QCoro::Task<void> validateAndSavePin();

  state::ProviderContainer& m_container;  // Not owned; outlives the page.
  std::function<void()> m_onComplete;
  std::chrono::milliseconds m_savePause;

  QString m_enteredPin;
  QString m_confirmPin;
  bool m_isConfirming = false;
  bool m_isSaving = false;
  bool m_started = false;
  PinMetrics m_metrics;
  std::optional<QSize> m_laidOutSize;

  SlideFadeBox* m_entranceBox;
  QWidget* m_content;
  QWidget* m_header;
  PinBadge* m_badge;
  AnimatedSwitcher* m_texts;
  PinDots* m_dots;
  QWidget* m_padArea;
  PinKeypad* m_keypad;
  BusyIndicator* m_spinner;
};
