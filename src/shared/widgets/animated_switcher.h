#pragma once
// Shows one keyed child at a time and animates the change when the key changes: the new
// child slides from an offset (a fraction of its own size) to its place, and the old one's
// picture, taken once as it leaves (copied from the window's last frame where that shows
// it alone in its place), runs the same backwards on top of it while fading out;
// the old child itself is hidden at once and deleted at the end. The new child fades in
// too (through a graphics effect), unless the transition says it stands plainly beneath
// the leaving picture: an effect renders its whole child again on every change of
// anything in it, which a large page that fills in while it arrives (the shell with its
// lists) cannot afford. The first child is in place at once. Children fill the switcher.
// Giving a child under the key already shown keeps the shown one.
//
// A child that costs more to paint than a frame allows comes in as a picture too
// (Arrival::AsPicture): it is built and laid out beneath an opaque cover that still shows
// the old child, over as many turns of the event loop as it says it needs (its
// kStillBuilding property stays true until it is whole), then painted into a picture,
// a band of it at a time over a few turns; only the two pictures move while the switch
// runs, and the child is shown itself at its end.
//
//   AnimatedSwitcher switcher({std::chrono::milliseconds(450), Motion::easeInOut(),
//                              Motion::easeOutCubic(), QPointF(0, 0.04)});
//   if (!switcher.show("login", [&] { return new LoginScreen(container); })) ...
//   switcher.show("main", [&] { return new AppScaffold(container); }, AnimatedSwitcher::Arrival::AsPicture);
#include <QCoroTask>
#include <QEasingCurve>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class SlideFadeEffect;
class QVariantAnimation;

class AnimatedSwitcher : public QWidget {
  Q_OBJECT
 public:
  struct Transition {
    std::chrono::milliseconds duration{300};
    QEasingCurve fadeCurve = QEasingCurve(QEasingCurve::Linear);
    QEasingCurve slideCurve = QEasingCurve(QEasingCurve::Linear);
    QPointF slideFrom;  // fractions of the child's width and height
    // Whether the new child fades in; if not, it is shown whole at once and only the
    // old one's picture fades over it.
    bool fadeIn = true;
  };

  enum class Arrival { Live, AsPicture };
  // A child's property, true while it still comes together on later turns (a screen it
  // builds after itself); an arrival as a picture waits until it is false.
  static constexpr const char* kStillBuilding = "stillBuilding";

  explicit AnimatedSwitcher(Transition transition, QWidget* parent = nullptr);
  ~AnimatedSwitcher() override;

  // Builds and shows a child for `key` unless that key is already shown; returns whether
  // it built one. The switcher owns its children.
  bool show(const QString& key, const std::function<QWidget*()>& build, Arrival arrival = Arrival::Live);

  [[nodiscard]] QString currentKey() const { return m_current.key; }
  [[nodiscard]] QWidget* currentChild() const { return m_current.widget; }
  [[nodiscard]] bool isAnimating() const;
  // Every key shown since the switcher was made, in order (for tests and the log).
  [[nodiscard]] const QStringList& history() const { return m_history; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Curtain;
  struct Slot {
    QString key;
    QPointer<QWidget> widget;
    QPointer<SlideFadeEffect> effect;
    QPointer<QVariantAnimation> animation;
    qreal presence = 1.0;  // 0 away, 1 in place
    // A leaving child's last look, and where it stood when taken.
    QPixmap picture;
    QPoint pictureAt;
    // Whether the window has painted the child since it last moved or changed size, so
    // its last frame shows it where it stands.
    bool painted = false;
    // Waiting for the arriving child's picture before it moves.
    bool held = false;
    // An arriving child's picture, drawn in its stead while it comes in.
    QPixmap arriving;
  };

  void animate(Slot& slot, qreal target);
  // The arrival as a picture: waits a turn at a time until the child is whole, gives its
  // layout a turn, then takes its picture and starts the switch.
  void awaitWhole(int turnsLeft);
  // Makes the arriving picture's block on a worker, then paints `child` into it.
  [[nodiscard]] QCoro::Task<void> takeArrivingPicture(QPointer<QWidget> child);
  void paintArrivingBands(QPointer<QWidget> child);
  // Starts what waits for an arriving picture (a new switch does not wait for the last).
  void release();
  void updateCurtain();
  // The window's last frame of a leaving child, when it shows the child alone in its
  // place; null otherwise (the child is then rendered).
  [[nodiscard]] QPixmap shownPicture(const Slot& slot) const;
  // Takes a leaving child's picture (shownPicture(), else a render of it) and hides it.
  void takeLeavingPicture(Slot& slot);
  void apply(const Slot& slot);
  [[nodiscard]] Slot* find(QWidget* widget);
  // How far from its place a child at `presence` is drawn, and how opaque.
  [[nodiscard]] QPointF offsetAt(qreal presence) const;
  [[nodiscard]] qreal opacityAt(qreal presence) const;

  Transition m_transition;
  Curtain* m_curtain;  // Owned (child): paints the leaving pictures over the children.
  Slot m_current;
  std::vector<Slot> m_leaving;
  QStringList m_history;
  bool m_rendering = false;  // painting a picture: paints then are not the window's
  QPixmap m_painting;        // the arriving picture while its bands are painted
  int m_paintedTo = 0;       // the logical rows of it painted so far
};
