/*
 * Decides when a widget tree has come to rest by polling it for running animations and unfinished
 * staged building while events are handled. Both the waiting functions and the check of a screen
 * left early rest on StagedBuild::stillBuilding(); settled() also looks at animations and list
 * entrances. The tab order is read separately, from Qt's focus chain.
 */
#include "support/settle.h"

#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/staged_build.h"
#include "support/wait.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace testenv {

namespace {

// The root is tested by itself because findChildren() returns descendants without it. One running
// object is enough for true.
bool animating(QObject* root) {
  const auto running = [](QObject* o) {
    // A spinner's endless loop is at rest as far as a picture of it goes.
    if (auto* a = qobject_cast<QAbstractAnimation*>(o);
        a && a->state() == QAbstractAnimation::Running && a->loopCount() != -1)
      return true;
    if (auto* e = qobject_cast<StaggeredEntrance*>(o); e && e->isRunning()) return true;
    return false;
  };
  if (running(root)) return true;
  if (root->isWidgetType() && StagedBuild::stillBuilding(static_cast<QWidget*>(root))) return true;
  for (QObject* o : root->findChildren<QObject*>()) {
    if (running(o)) return true;
  }
  return false;
}

}  // namespace

bool settled(QObject* root, std::chrono::milliseconds timeout) {
  if (!root) return false;
  // Work already queued may start an animation, so it runs before the first look; otherwise a
  // screen about to move could pass as resting.
  QCoreApplication::processEvents();
  const bool rest = waitUntil([root] { return !animating(root); }, timeout);
  // What the last frames set off (layouts, deferred deletions, paints) runs before the caller looks.
  QCoreApplication::processEvents();
  // processEvents() may leave deferred deletions waiting when no event loop runs around it, so
  // they are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  return rest;
}

bool leftWhileBuilding(AppNavigator& navigator, QWidget* screen, int turns) {
  // The screen may be deleted once popped, so a guarded pointer watches for that instead of a raw
  // one that would dangle.
  QPointer<QWidget> shown(screen);
  async::start(navigator.push(screen, Route{.transition = Route::Transition::None}), QStringLiteral("A screen shown"));
  for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
  const bool building = StagedBuild::stillBuilding(shown);
  if (!navigator.pop()) return false;
  const bool gone = waitUntil([&shown] { return shown.isNull(); });
  return building && gone && settled(&navigator);
}

bool whole(const QWidget* widget, std::chrono::milliseconds timeout) {
  return waitUntil([widget] { return !StagedBuild::stillBuilding(widget); }, timeout);
}

QStringList tabChain(QWidget* root) {
  QStringList chain;
  // The focus chain is a ring that can pass through widgets outside `root`, so the walk ends when
  // it comes back round and skips whatever is not a visible descendant accepting Tab.
  for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
    if (root->isAncestorOf(w) && w->isVisibleTo(root) && (w->focusPolicy() & Qt::TabFocus))
      chain << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName();
  }
  return chain;
}

}  // namespace testenv
