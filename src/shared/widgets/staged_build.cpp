/*
 * Runs a queue of closures one per event loop turn, driven by zero-delay timers with at most one
 * pending. then() queues a step and raises a property on the owner; runNext() runs the front step
 * and re-arms until the queue is empty, then lowers the property and emits finished().
 * buildParts() turns a screen's parts into such steps.
 */
#include "shared/widgets/staged_build.h"

#include "core/utils/app_navigator.h"
#include "shared/widgets/animated_switcher.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

StagedBuild::StagedBuild(QWidget* owner) : QObject(owner), m_owner(owner) {}

void StagedBuild::then(std::function<void()> step) {
  m_steps.append(std::move(step));
  m_owner->setProperty(AnimatedSwitcher::kStillBuilding, true);
  if (m_scheduled) return;
  m_scheduled = true;
  QTimer::singleShot(0, this, &StagedBuild::runNext);
}

void StagedBuild::runNext() {
  m_scheduled = false;
  if (m_steps.isEmpty()) return;
  // A widget on its way out (a tab left before its last turn) builds nothing more.
  if (!AppNavigator::isShown(m_owner)) {
    m_steps.clear();
    m_owner->setProperty(AnimatedSwitcher::kStillBuilding, false);
    return;
  }
  // Taken off the queue before it runs, so a step that calls then() appends behind the remaining
  // ones and the check below counts only what is left.
  const std::function<void()> step = m_steps.takeFirst();
  step();
  if (!m_steps.isEmpty()) {
    // A step may have added steps of its own, and asked for the next turn already.
    if (!m_scheduled) {
      m_scheduled = true;
      QTimer::singleShot(0, this, &StagedBuild::runNext);
    }
    return;
  }
  m_owner->setProperty(AnimatedSwitcher::kStillBuilding, false);
  Q_EMIT finished();
}

bool StagedBuild::stillBuilding(const QWidget* widget) {
  if (!widget) return false;
  const auto building = [](const QWidget* w) { return w->property(AnimatedSwitcher::kStillBuilding).toBool(); };
  if (building(widget)) return true;
  const QList<QWidget*> parts = widget->findChildren<QWidget*>();
  return std::any_of(parts.begin(), parts.end(), building);
}

void StagedBuild::buildParts(QWidget* screen, QList<std::function<void()>> parts, bool overTurns, Made made) {
  if (!overTurns) {
    for (const auto& part : parts) part();
    return;
  }
  auto* staged = new StagedBuild(screen);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // The part is copied into the step because the list is gone by the time later turns run.
    staged->then([screen, made, part = parts[i], first = i == 0] {
      if (first && !screen->isWindow()) screen->setUpdatesEnabled(false);
      part();
      const Qt::FindChildOptions reach =
          made == Made::Children ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively;
      for (QWidget* widget : screen->findChildren<QWidget*>(reach)) {
        // Only widgets nobody has shown or hidden explicitly are touched, so one that a part hid
        // on purpose stays hidden.
        if (!widget->isHidden() || widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        if (widget->parentWidget()->isVisible()) {
          widget->show();
        } else {
          widget->ensurePolished();
        }
      }
    });
  }
  connect(staged, &StagedBuild::finished, screen, [screen] { screen->setUpdatesEnabled(true); });
}
