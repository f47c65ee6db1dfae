#pragma once
// The settings page that sets, changes or removes the unlock PIN. It asks the PIN
// service once, when it opens, whether a PIN is stored, and shows "Set PIN" (a new PIN
// and its confirmation) or "Change PIN" (the current PIN too, and "Remove PIN"). A PIN is
// exactly four digits, as the unlock page takes it: the fields keep digits only and stop
// at four, and fewer are refused.
#include "core/services/pin_service.h"

#include <QCoroTask>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

class ChangePinScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPinLength = 4;

  explicit ChangePinScreen(QWidget* parent = nullptr);

  [[nodiscard]] bool loading() const { return m_loading; }

 private:
  [[nodiscard]] QCoro::Task<void> checkPinStatus();
  void buildForm();
  [[nodiscard]] QLineEdit* pinField(QVBoxLayout* into, const QString& label, char32_t icon, const QString& objectName);
  [[nodiscard]] QCoro::Task<void> savePin();
  [[nodiscard]] QCoro::Task<void> removePin();

  PinService m_pins;
  bool m_pinStored = false;
  bool m_loading = true;
  QVBoxLayout* m_outer;
  QWidget* m_view = nullptr;
  QLineEdit* m_current = nullptr;
  QLineEdit* m_new = nullptr;
  QLineEdit* m_confirm = nullptr;
};
