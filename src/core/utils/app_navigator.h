#pragma once
// One AppNavigator per window: a stack of pages, the top one shown. Pages are pushed with
// a Route (slideRoute for nearly everything, fadeRoute for the sign-in gate after
// sign-out) and the push is awaitable: it completes when the page leaves the stack, with
// the value the page was popped with.
//
//   auto* nav = AppNavigator::of(this);
//   QVariant saved = co_await nav->push(new ProfileEditScreen, slideRoute());
//   nav->pop(QVariant::fromValue(42));          // from the page: closes it with a result
//   nav->replaceAll(new AuthWrapper, fadeRoute());   // back has nothing to return to
//
// The navigator owns its pages: a popped page is deleted once its exit has run. Escape
// pops the top page when its route allows it. pop() first closes the window's top-most
// dialog or sheet, if one is open, so "close what is in front" reads the same everywhere.
//
// A page that is popped or replaced lives on while its exit runs (and an animated
// switcher's old child while it fades), so a live QPointer does not mean "still shown".
// Work that resumes after a wait and then acts on its page asks isShown():
//
//   QPointer self(this);
//   const bool accepted = co_await auth->resetPassword(email);
//   if (!AppNavigator::isShown(self)) co_return;   // closed meanwhile, or closing
#include <QCoroTask>
#include <QEasingCurve>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

template <class T>
class Completion;
class QAbstractAnimation;

struct Route {
  enum class Transition {
    SlideFade,  // in from one page width to the right while fading in
    Fade,       // opacity only
    None,
  };
  Transition transition = Transition::SlideFade;
  std::chrono::milliseconds forwardDuration{300};
  std::chrono::milliseconds reverseDuration{250};
  QEasingCurve slideCurve = QEasingCurve(QEasingCurve::OutCubic);  // forward; reversed on the way out
  QEasingCurve fadeCurve = QEasingCurve(QEasingCurve::Linear);
  bool escapePops = true;
};

// 300 ms in, 250 ms out: slides in from the right on an ease-out cubic curve, fading in
// linearly. Once arrived, the page stands in the stack with nothing wrapped around it.
[[nodiscard]] Route slideRoute();
// 250 ms in, 200 ms out: linear opacity.
[[nodiscard]] Route fadeRoute();

class AppNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit AppNavigator(QWidget* parent = nullptr);
  ~AppNavigator() override;

  // The navigator `widget` lies in, else the one of its window (for widgets in a dialog or
  // sheet over it); null when the window has none.
  [[nodiscard]] static AppNavigator* of(const QWidget* widget);

  // Shows `page` on top; completes with the value it is popped with (no value when it is
  // removed by replaceAll or deleted). The first page of an empty navigator shows at once.
  QCoro::Task<QVariant> push(QWidget* page, Route route = slideRoute());
  // Closes the window's top-most dialog or sheet if one is open; else pops the top page,
  // unless it is the last. Returns whether anything closed.
  bool pop(QVariant result = {});
  // Pops `page` only when it is the top page: a page that finished some work late cannot
  // close a page above it by mistake.
  bool popPage(QWidget* page, QVariant result = {});
  // Closes every dialog and sheet, then puts `page` in place of the whole stack.
  QCoro::Task<QVariant> replaceAll(QWidget* page, Route route = fadeRoute());

  // Whether `widget` still lives and neither it nor any widget it lies in is leaving: a
  // page popped or replaced (even while its exit animation runs), or a child an animated
  // switcher is swapping out. A widget on no page (shown on its own) counts as shown
  // while it lives and is not marked.
  [[nodiscard]] static bool isShown(const QWidget* widget);
  // Marks `widget` as leaving for good: it and everything in it stop counting as shown.
  // For containers that keep a child alive while it animates out.
  static void markLeaving(QWidget* widget);

  [[nodiscard]] bool canPop() const;
  [[nodiscard]] int depth() const { return static_cast<int>(m_stack.size()); }
  [[nodiscard]] QWidget* currentPage() const;
  [[nodiscard]] bool isTransitioning() const { return m_transition != nullptr; }
  // The page transition that runs now, if any (its duration says which way it goes).
  [[nodiscard]] const QAbstractAnimation* currentTransition() const { return m_transition; }
  // Jumps a running transition to its end.
  void finishTransition();

 Q_SIGNALS:
  void currentPageChanged(QWidget* page);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> page;
    QWidget* identity = nullptr;  // the page's address, still comparable while it is destroyed
    Route route;
    std::shared_ptr<Completion<QVariant>> done;
  };

  std::shared_ptr<Completion<QVariant>> insert(QWidget* page, const Route& route);
  void animate(QWidget* moving, const Route& route, bool forward, std::function<void()> atEnd);
  void retire(const Entry& entry);
  void settle(QWidget* page);
  void focusPage(QWidget* page);
  void pageDestroyed(QObject* page);

  std::vector<Entry> m_stack;
  QAbstractAnimation* m_transition = nullptr;  // Owned (child); only while one runs.
};
