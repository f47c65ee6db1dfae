#pragma once
// The panel in which the cashier collects an M-Pesa payment for the cart: either a
// prompt pushed to the customer's phone (STK), polled until the payment is confirmed or
// has failed, or Pay Bill, where the customer pays by hand with an account reference
// shown here and the panel checks for that payment. On a confirmed payment it shows the
// check and, 1800 ms later, calls `onSuccess` (at most once); everything after that is
// the caller's. It hands back nothing else: no receipt, phone or reference leaves it.
//
//   auto* sheet = new MpesaPaymentSheet(total, groupId, phone, [..] { close; record; },
//                                       std::make_shared<MpesaService>(api));
//   BarrierDialog::open(this, sheet, /*barrierDismissible*/ false);
//
// Its waiting (the 5 s and 6 s checks, the elapsed seconds, the pause before onSuccess)
// runs on TickSource::current() and the one clock, so tests play minutes in milliseconds.
#include "core/services/mpesa_service.h"
#include "core/utils/tick_source.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnimatedSwitcher;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class QWidget;

class MpesaPaymentSheet : public QFrame {
  Q_OBJECT
 public:
  enum class Phase { phone, initiating, waiting, success, failed, paybill };

  MpesaPaymentSheet(double amount, QString groupId, std::optional<QString> phone, std::function<void()> onSuccess,
                    std::shared_ptr<MpesaService> service, QWidget* parent = nullptr);
  ~MpesaPaymentSheet() override;

  static constexpr int kMaxWidth = 400;
  static constexpr int kBusyHeight = 480;  // the height of the four phases between phone and Pay Bill

  // A Safaricom number once blanks and hyphens are gone: 0, 254 or +254, then 7 or 1,
  // then eight digits.
  [[nodiscard]] static bool isValidPhone(const QString& phone);
  // For a caller that needs the sheet itself in its callback; replaces the constructor's.
  void setOnSuccess(std::function<void()> onSuccess) { m_onSuccess = std::move(onSuccess); }
  // "45s" under a minute, else "1m 05s".
  [[nodiscard]] static QString elapsedLabel(int seconds);

  // What the panel stands at, for tests and the log.
  [[nodiscard]] Phase phase() const { return m_phase; }
  [[nodiscard]] const std::optional<QString>& message() const { return m_message; }
  [[nodiscard]] int elapsedSeconds() const { return m_elapsedSeconds; }
  [[nodiscard]] int tickCount() const { return m_tickCount; }
  [[nodiscard]] qreal stepTarget() const { return m_stepTarget; }
  [[nodiscard]] bool queryOutstanding() const { return m_stkQuerying || m_paybillBusy; }
  [[nodiscard]] const std::optional<QString>& checkoutRequestId() const { return m_checkoutRequestId; }
  // Made on first use and kept for the panel's life: "POS" and five digits.
  [[nodiscard]] QString paybillReference();

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> initiate();
  QCoro::Task<void> poll();
  QCoro::Task<void> pollPaybill(bool manual);
  void startPaybill();
  void cancelAndReset();
  void closeSheet();
  void succeed();
  void fail(std::optional<QString> message);
  void stopTimers();
  void startElapsed();
  void elapsedTick();
  void setStep(qreal target);
  void enter(Phase phase);
  void setMessage(std::optional<QString> message);
  void renderPhoneError();
  void renderPaybill();
  [[nodiscard]] bool shown() const;

  QWidget* buildPhonePage();
  QWidget* buildPaybillPage();
  QWidget* buildInitiatingPage();
  QWidget* buildWaitingPage();
  QWidget* buildSuccessPage();
  QWidget* buildFailedPage();

  double m_amount;
  QString m_groupId;
  std::function<void()> m_onSuccess;
  std::shared_ptr<MpesaService> m_service;

  Phase m_phase = Phase::phone;
  std::optional<QString> m_message;
  std::optional<QString> m_checkoutRequestId;
  std::unique_ptr<TickTimer> m_checkTimer;
  std::unique_ptr<TickTimer> m_elapsedTimer;
  std::unique_ptr<TickTimer> m_successPause;
  qint64 m_elapsedSince = 0;
  int m_tickCount = 0;
  int m_elapsedSeconds = 0;
  bool m_paybillBusy = false;
  bool m_stkQuerying = false;
  bool m_succeeded = false;  // onSuccess is on its way (or was called)
  bool m_closed = false;
  std::optional<QString> m_paybillReference;
  qreal m_stepTarget = 0;
  qreal m_stepProgress = 0;
  qreal m_ripple = 0;

  QWidget* m_phonePage;
  QWidget* m_paybillPage;
  AnimatedSwitcher* m_busy;  // initiating, waiting, success, failed
  QLineEdit* m_phoneField;
  QLabel* m_phoneError;
  QPushButton* m_verify;
  QLabel* m_paybillWaiting;
  QLabel* m_paybillNote;
  QPointer<QLabel> m_waitingElapsed;
  QPointer<QWidget> m_steps;
  QPointer<QWidget> m_ripplePainter;
  QPointer<QVariantAnimation> m_rippleAnim;
  QPointer<QVariantAnimation> m_stepAnim;
};
