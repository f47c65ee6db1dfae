/*
 * Keeps a stack of pages as child widgets and pairs each with a Completion that its pusher awaits.
 * push() and replaceAll() add pages through insert(), pop() takes the top one off, and all three
 * leave the visual part to animate(). The stack changes at once, while hiding and deleting pages
 * wait for the callback at the transition's end. Each of them therefore calls finishTransition()
 * before touching the stack, so that two transitions never overlap. A page deleted from outside is
 * taken out by pageDestroyed().
 */
#include "core/utils/app_navigator.h"

#include "core/utils/completion.h"
#include "core/utils/log.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/motion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <ranges>

namespace {

using Done = std::shared_ptr<Completion<QVariant>>;

constexpr char kLeavingProperty[] = "varnokLeaving";

// Resumes the waiters on the next turn of the event loop, for callers that sit inside a
// destructor or deep inside the navigator's own bookkeeping.
void completeLater(const Done& done) {
  QTimer::singleShot(0, qApp, [done] { done->complete(QVariant()); });
}

// The pointer is taken by value, so the coroutine holds its own share of the completion even after
// the entry has left the stack.
QCoro::Task<QVariant> awaitDone(Done done) { co_return co_await Completion<QVariant>::wait(std::move(done)); }

}  // namespace

Route slideRoute() {
  Route route;
  route.transition = Route::Transition::SlideFade;
  route.forwardDuration = std::chrono::milliseconds{300};
  route.reverseDuration = std::chrono::milliseconds{250};
  route.slideCurve = Motion::easeOutCubic();
  route.fadeCurve = QEasingCurve(QEasingCurve::Linear);
  return route;
}

Route fadeRoute() {
  Route route;
  route.transition = Route::Transition::Fade;
  route.forwardDuration = std::chrono::milliseconds{250};
  route.reverseDuration = std::chrono::milliseconds{200};
  route.fadeCurve = QEasingCurve(QEasingCurve::Linear);
  return route;
}

AppNavigator::AppNavigator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appNavigator"));
  setFocusPolicy(Qt::NoFocus);
}

AppNavigator::~AppNavigator() {
  // The pages go down with the widget base; their waiters hear of it afterwards.
  for (const Entry& entry : m_stack) {
    // The base destructor deletes the pages after m_stack is gone; a connection left in place
    // would run pageDestroyed() on it.
    if (entry.page) disconnect(entry.page, nullptr, this, nullptr);
    completeLater(entry.done);
  }
  m_stack.clear();
}

AppNavigator* AppNavigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(const_cast<QWidget*>(w))) return navigator;
  }
  // A dialog's parent chain may miss the navigator, so the search falls back to the first one
  // found in the widget's window.
  return widget ? widget->window()->findChild<AppNavigator*>() : nullptr;
}

bool AppNavigator::isShown(const QWidget* widget) {
  if (!widget) return false;
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(kLeavingProperty).toBool()) return false;
  }
  return true;
}

void AppNavigator::markLeaving(QWidget* widget) {
  if (widget) widget->setProperty(kLeavingProperty, true);
}

QWidget* AppNavigator::currentPage() const { return m_stack.empty() ? nullptr : m_stack.back().page.data(); }

bool AppNavigator::canPop() const { return m_stack.size() > 1; }

Done AppNavigator::insert(QWidget* page, const Route& route) {
  auto done = Completion<QVariant>::create();
  // A refused push returns a completion that is already done; callers recognise it by isDone() and
  // skip the transition.
  if (!page) {
    devlog::write(QStringLiteral("AppNavigator: ignored a push without a page"));
    done->complete(QVariant());
    return done;
  }
  for (const Entry& entry : m_stack) {
    if (entry.identity == page) {
      devlog::write(QStringLiteral("AppNavigator: ignored a push of a page already in the stack"));
      done->complete(QVariant());
      return done;
    }
  }
  // Setting an invalid QVariant removes the dynamic property.
  page->setProperty(kLeavingProperty, QVariant());  // a page may come back after it left
  // Reparenting hides a widget, hence the show() below, and makes the navigator its owner.
  page->setParent(this);
  page->setAutoFillBackground(true);  // a page hides the one below it
  page->setGeometry(rect());
  connect(page, &QObject::destroyed, this, &AppNavigator::pageDestroyed);
  m_stack.push_back(Entry{page, page, route, done});
  page->show();
  page->raise();
  return done;
}

// Not a coroutine itself: the page is in the stack when the call returns, whether or not the task
// is awaited.
QCoro::Task<QVariant> AppNavigator::push(QWidget* page, Route route) {
  finishTransition();
  // Read after finishTransition(), whose callback may hide pages, and before insert(), which makes
  // the new page the current one.
  QPointer<QWidget> below = currentPage();
  Done done = insert(page, route);
  if (done->isDone()) return awaitDone(done);
  if (below) {
    // The old page stays visible under the incoming one until the end. If the new page is deleted
    // midway, pageDestroyed() brings the old one back as current, and the check against
    // currentPage() keeps this callback from hiding it.
    animate(page, route, /*forward=*/true, [this, below, page = QPointer<QWidget>(page)] {
      if (page) settle(page);
      if (below && below != currentPage()) below->hide();
    });
  } else {
    settle(page);
  }
  // An open dialog or sheet keeps the focus.
  if (!ModalOverlay::topmost(this)) focusPage(page);
  Q_EMIT currentPageChanged(page);
  return awaitDone(done);
}

bool AppNavigator::pop(QVariant result) {
  if (ModalOverlay* overlay = ModalOverlay::topmost(this)) {
    overlay->done(std::move(result));
    return true;
  }
  if (!canPop()) return false;
  finishTransition();
  Entry top = m_stack.back();
  m_stack.pop_back();
  markLeaving(top.page);
  if (top.page) disconnect(top.page, &QObject::destroyed, this, &AppNavigator::pageDestroyed);
  // Taken after pop_back(), so this is the page to return to. It is shown before the exit starts,
  // since the leaving page uncovers it as it goes.
  QWidget* below = currentPage();
  if (below) {
    below->setGeometry(rect());
    below->show();
  }
  if (top.page) {
    top.page->raise();
    animate(top.page, top.route, /*forward=*/false, [page = top.page] {
      if (!page) return;
      page->hide();
      page->deleteLater();
    });
  }
  if (below) focusPage(below);
  Q_EMIT currentPageChanged(below);
  top.done->complete(std::move(result));  // last: the waiter may push or pop at once
  return true;
}

bool AppNavigator::popPage(QWidget* page, QVariant result) {
  // With a dialog open pop() would close that instead of the page, so this refuses.
  if (!page || page != currentPage() || ModalOverlay::topmost(this)) return false;
  return pop(std::move(result));
}

QCoro::Task<QVariant> AppNavigator::replaceAll(QWidget* page, Route route) {
  const QList<ModalOverlay*> overlays = ModalOverlay::openOverlays(this);
  for (ModalOverlay* overlay : std::ranges::reverse_view(overlays)) overlay->done();
  finishTransition();
  std::vector<Entry> old = std::move(m_stack);
  m_stack.clear();
  for (auto it = old.begin(); it != old.end();) {
    if (it->page) disconnect(it->page, &QObject::destroyed, this, &AppNavigator::pageDestroyed);
    // With a stack of A, B, C, replaceAll(B) leaves A and C in the old list. B is thus neither
    // marked as leaving nor retired, and becomes the root.
    if (it->identity == page) {
      // The page stays, as the new root: only its old place in the stack ends.
      completeLater(it->done);
      it = old.erase(it);
    } else {
      ++it;
    }
  }
  Done done = insert(page, route);
  if (done->isDone()) {
    // Nothing to show instead: keep what was there.
    m_stack = std::move(old);
    return awaitDone(done);
  }
  for (const Entry& entry : old) markLeaving(entry.page);
  QPointer<QWidget> oldTop = old.empty() ? nullptr : old.back().page;
  // Only the old top stays visible beneath the incoming page.
  for (const Entry& entry : old) {
    if (entry.page && entry.page != oldTop) entry.page->hide();
  }
  // Holds copies of the entries, so their completions live until the transition ends.
  auto retireAll = [this, old, page = QPointer<QWidget>(page)] {
    if (page) settle(page);
    for (const Entry& entry : old) retire(entry);
  };
  if (oldTop) {
    animate(page, route, /*forward=*/true, retireAll);
  } else {
    retireAll();
  }
  focusPage(page);
  Q_EMIT currentPageChanged(page);
  return awaitDone(done);
}

void AppNavigator::retire(const Entry& entry) {
  // A replaced page's waiter hears of it once the page is gone, so a `QPointer` check
  // after its co_await tells it so.
  if (!entry.page) {
    completeLater(entry.done);
    return;
  }
  // The context is qApp rather than the navigator, so the waiter is still answered if the
  // navigator is destroyed before the page.
  connect(entry.page, &QObject::destroyed, qApp, [done = entry.done] { completeLater(done); });
  entry.page->hide();
  entry.page->deleteLater();
}

void AppNavigator::animate(QWidget* moving, const Route& route, bool forward, std::function<void()> atEnd) {
  const auto duration = forward ? route.forwardDuration : route.reverseDuration;
  // Here atEnd runs before animate() returns, and m_transition stays null.
  if (route.transition == Route::Transition::None || duration.count() <= 0) {
    atEnd();
    return;
  }
  QPointer<QWidget> page(moving);
  auto* effect = new QGraphicsOpacityEffect(moving);
  moving->setGraphicsEffect(effect);
  QPointer<QGraphicsOpacityEffect> opacity(effect);

  // A child of the navigator, not of the page, so atEnd still runs when the page is deleted
  // midway.
  auto* animation = new QVariantAnimation(this);
  animation->setObjectName(QStringLiteral("routeTransition"));
  animation->setDuration(static_cast<int>(duration.count()));
  // The animation's value is the page's presence, 0 (away) to 1 (arrived); the curves map
  // it, so the way out runs the same curves backwards.
  animation->setStartValue(forward ? 0.0 : 1.0);
  animation->setEndValue(forward ? 1.0 : 0.0);
  // With the default OutCubic curve, t = 0.5 maps to 0.875: in a navigator 400 px wide the page
  // stands at x = 50, with a linear opacity of 0.5.
  auto apply = [this, page, opacity, route](qreal t) {
    if (!page) return;
    if (route.transition == Route::Transition::SlideFade) {
      page->move(qRound(width() * (1.0 - route.slideCurve.valueForProgress(t))), 0);
    }
    if (opacity) opacity->setOpacity(route.fadeCurve.valueForProgress(t));
  };
  // The page is already shown, so it takes its starting position before the first frame of the
  // animation.
  apply(forward ? 0.0 : 1.0);
  connect(animation, &QVariantAnimation::valueChanged, this, [apply](const QVariant& v) { apply(v.toReal()); });
  // m_transition is cleared before atEnd runs, so the callback sees the transition as over.
  connect(animation, &QAbstractAnimation::finished, this, [this, animation, atEnd = std::move(atEnd)] {
    if (m_transition == animation) m_transition = nullptr;
    animation->deleteLater();
    atEnd();
  });
  // Set before the run: if the animation finished inside that call, assigning afterwards would
  // leave a pointer to an animation about to be deleted.
  m_transition = animation;
  Motion::run(animation);
}

void AppNavigator::finishTransition() {
  if (!m_transition) return;
  QAbstractAnimation* running = m_transition;
  // Reaching the total duration stops the animation, which emits finished; its handler runs within
  // this call, atEnd included.
  running->setCurrentTime(running->totalDuration());
  if (m_transition == running) {  // not finished by the jump (paused, say)
    running->stop();
    m_transition = nullptr;
  }
}

void AppNavigator::settle(QWidget* page) {
  // Passing null deletes the opacity effect, so a page at rest is painted directly.
  page->setGraphicsEffect(nullptr);
  page->setGeometry(rect());
}

void AppNavigator::focusPage(QWidget* page) {
  if (!page) return;
  // A page remembers its last focused child, so coming back to it returns the focus to the same
  // field.
  QWidget* target = page->focusWidget();
  if (!target || !page->isAncestorOf(target)) target = page;
  target->setFocus(Qt::OtherFocusReason);
}

void AppNavigator::pageDestroyed(QObject* object) {
  for (auto it = m_stack.begin(); it != m_stack.end(); ++it) {
    // Compared by address only, as the object is already being destroyed and must not be used as a
    // widget.
    if (it->identity != object) continue;
    // Worked out before erase() invalidates the iterator. For a page lower in the stack only its
    // entry and its waiter go; the shown page is untouched.
    const bool wasTop = std::next(it) == m_stack.end();
    completeLater(it->done);
    m_stack.erase(it);
    if (wasTop) {
      if (QWidget* top = currentPage()) {
        settle(top);
        top->show();
        focusPage(top);
      }
      Q_EMIT currentPageChanged(currentPage());
    }
    return;
  }
}

void AppNavigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A slide computes its offset from the width and would conflict with the geometry set below, so
  // it ends first. Hidden pages are resized too and are ready when uncovered.
  finishTransition();
  for (const Entry& entry : m_stack) {
    if (entry.page) entry.page->setGeometry(rect());
  }
}

void AppNavigator::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !m_stack.empty()) {
    // On the last page, or where the route forbids it, Escape goes on to the base class like other
    // keys.
    if (m_stack.back().route.escapePops && canPop() && !ModalOverlay::topmost(this)) {
      event->accept();
      pop();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}
