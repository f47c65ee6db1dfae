#pragma once
// The update checker around the sign-in gate. It shows its child unchanged and, 1.5 s
// after the window's first frame is drawn (once the first page's entrance is over), asks
// the update service once whether a newer build is offered; when one is, it opens the
// update dialog over the window. The check is silent: no connection, a slow or broken
// manifest or a missing environment file leave the window as it was, and nothing is
// logged. It never runs twice in one checker.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

class UpdateChecker : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of `child`.
  UpdateChecker(state::ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return m_child; }
  // The check has started (it runs at most once).
  [[nodiscard]] bool checked() const { return m_checked; }

 Q_SIGNALS:
  // The check has ended: nothing offered, a failure dropped, or the dialog it opened
  // closed (tests wait on it).
  void checkEnded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void checkSoon();
  [[nodiscard]] QCoro::Task<void> check();

  state::ProviderContainer& m_container;  // Not owned; outlives the window.
  QWidget* m_child;
  bool m_waitingForFrame = false;
  bool m_checked = false;
};
