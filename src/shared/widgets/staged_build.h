#pragma once
// A widget that comes together over turns of the event loop: its constructor makes what
// its first frame needs (its frame: title bar, an empty body) and hands the rest here, a
// step a turn, so that no turn holds the loop for long. While steps are left the owner's
// kStillBuilding property (AnimatedSwitcher) is true; what waits for the whole widget
// (the shell's content host and the sign-in gate, which keep the last picture up until
// it is whole, and tests through testenv::settled) waits for it to turn false. The steps
// run in order; a widget that goes, or is on its way out (AppNavigator::markLeaving: a
// tab left before its last turn), runs none of the rest.
//
//   auto* build = new StagedBuild(this);
//   build->then([this] { buildSections(); });
//   build->then([this] { watchLists(); });
#include <QList>
#include <QObject>

#include <functional>

class QWidget;

class StagedBuild : public QObject {
  Q_OBJECT
 public:
  explicit StagedBuild(QWidget* owner);

  // Adds a step after the last; the first runs on the turn after the one that made this.
  void then(std::function<void()> step);
  [[nodiscard]] bool isDone() const { return m_steps.isEmpty(); }

  // Whether `widget`, or a widget inside it, says it is still coming together.
  [[nodiscard]] static bool stillBuilding(const QWidget* widget);

  // Which widgets a screen's part made that are shown (or, the screen hidden, polished)
  // in the part's turn: the screen's own children, or every widget in it, for a screen
  // whose parts make widgets inside widgets already shown.
  enum class Made { Children, Descendants };
  // Builds a screen of parts: at once, or a part a turn. Over turns each part's widgets
  // are shown, so polished, in its own turn (what is made inside a shown widget would
  // otherwise come in on later turns, a widget at a time), and the screen is not painted
  // until it is whole: each part shown would have the window paint what stands over it
  // meanwhile (the content host's picture of the screen before, or the sign-in gate's),
  // the picture again at every turn. A screen in a window of its own is painted as it
  // comes.
  static void buildParts(QWidget* screen, QList<std::function<void()>> parts, bool overTurns,
                         Made made = Made::Children);

 Q_SIGNALS:
  // After the last step.
  void finished();

 private:
  void runNext();

  QWidget* m_owner;  // Not owned: the owner owns this.
  QList<std::function<void()>> m_steps;
  bool m_scheduled = false;
};
