#pragma once
// Waiting for a screen to come to rest, for a screenshot or a check of a settled layout:
// no animation under it runs (tweens, overlays sliding in, a list's entrance), and the
// layouts and paints that follow have been handled. It waits for that, not for a time,
// so it holds with motion on (where an entrance takes its full length) and reduced.
//
//   QVERIFY(testenv::settled(window));
//   window->grab().save(path);
#include <QObject>
#include <QStringList>

class AppNavigator;
class QWidget;

#include <chrono>

namespace testenv {

// True once nothing under `root` (itself included) animates or still comes together
// (StagedBuild), within `timeout`. Endless animations (a spinner) do not count.
[[nodiscard]] bool settled(QObject* root, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// True once `widget` is whole: every turn of its building (StagedBuild) has run.
[[nodiscard]] bool whole(const QWidget* widget, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The controls Tab passes through under `root`, in order, each as "Class/objectName": a
// screen built over turns is held to one built at once by this and its picture.
[[nodiscard]] QStringList tabChain(QWidget* root);

// A screen left before its last turn, as a tab left at once: pushes `screen` over the
// navigator's page (which it needs, to go back to), pops it after `turns` turns of the
// event loop, and waits until it is gone and the window is at rest. True when it was
// still coming together as it was left, and went.
[[nodiscard]] bool leftWhileBuilding(AppNavigator& navigator, QWidget* screen, int turns);

}  // namespace testenv
