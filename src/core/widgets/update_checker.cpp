#include "core/widgets/update_checker.h"

#include "core/services/update_service.h"
#include "core/utils/async.h"
#include "core/widgets/first_exposure.h"
#include "core/widgets/update_dialog.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The first request over TLS loads the TLS backend and the system's certificates, which
// holds the event loop for tens of milliseconds: made at once, it would stall the first
// page's entrance (the sign-in page's runs 1.1 s). Nobody waits for the silent check.
constexpr std::chrono::milliseconds kAfterFirstFrame{1500};

}  // namespace

UpdateChecker::UpdateChecker(state::ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container), m_child(child) {
  setObjectName(QStringLiteral("updateChecker"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_child) layout->addWidget(m_child);
}

void UpdateChecker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_checked || m_waitingForFrame) return;
  m_waitingForFrame = true;
  afterFirstExposure(this, [this] { checkSoon(); });
}

void UpdateChecker::checkSoon() {
  QTimer::singleShot(kAfterFirstFrame, this, [this] { async::start(check(), QStringLiteral("Update check")); });
}

QCoro::Task<void> UpdateChecker::check() {
  if (m_checked) co_return;
  m_checked = true;
  QPointer<UpdateChecker> self(this);
  try {
    UpdateService* service = m_container.read(updateServiceProvider);
    const UpdateCheckResult result = co_await service->checkForUpdate();
    if (self && result.update) {
      auto dialog =
          UpdateDialog::show(this, m_container, result.currentBuild(), result.currentVersionLabel(), *result.update);
      co_await std::move(dialog);
    }
  } catch (...) {
    // The start-up check is silent: whatever failed, the window stays as it was.
  }
  if (self) Q_EMIT checkEnded();
}
