/*
 * Opens the outbox one event-loop turn after the shell's first show and puts reported damage in a
 * snack bar. That opening and the damaged signal both end in tell(), which takes the damage only
 * while the shell is visible.
 */
#include "core/widgets/outbox_damage_notice.h"

#include "core/services/record_outbox.h"
#include "shared/widgets/snack_bar.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace outboxnotice {

namespace {

void tell(QWidget* shell, RecordOutbox* outbox) {
  if (!shell->isVisible()) return;  // told when the shell shows
  if (const std::optional<OutboxDamage> damage = outbox->takeDamage())
    SnackBar::show(shell, RecordOutbox::damageNotice(*damage), SnackKind::Failure,
                   std::chrono::milliseconds(kShownForMs));
}

// Opens the outbox after the shell's first showing, so its first frame does not wait.
class FirstShow : public QObject {
 public:
  FirstShow(QWidget* shell, RecordOutbox* outbox) : QObject(shell), m_shell(shell), m_outbox(outbox) {
    shell->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_shell && event->type() == QEvent::Show) {
      m_shell->removeEventFilter(this);
      // This object is the timer's context, so deleting the shell cancels the call and m_shell is
      // valid inside it; the outbox has its own lifetime, hence the check.
      QTimer::singleShot(0, this, [this] {
        if (!m_outbox) return;
        m_outbox->openNow();
        tell(m_shell, m_outbox);
      });
    }
    return false;
  }

 private:
  QWidget* m_shell;
  QPointer<RecordOutbox> m_outbox;
};

}  // namespace

void watch(QWidget* shell, RecordOutbox* outbox) {
  if (!shell || !outbox) return;
  new FirstShow(shell, outbox);
  QObject::connect(outbox, &RecordOutbox::damaged, shell, [shell, outbox] { tell(shell, outbox); });
}

}  // namespace outboxnotice
