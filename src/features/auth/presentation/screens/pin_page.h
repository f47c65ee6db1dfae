#pragma once
// What the two PIN pages share beyond the keypad: the frame, the key routing, the entrance
// and small colour helpers.
#include <QColor>

#include <functional>

class PinBadge;
class PinDots;
class PinKeypad;
class QKeyEvent;
class QLabel;
class QVBoxLayout;
class QWidget;
struct PinMetrics;
class QVariantAnimation;
class SlideFadeBox;

namespace pinpage {

// The content's widest: a wide window lays the header beside the keypad, with room for
// the title on one line; a tall one stacks them.
inline constexpr int kMaxLandscapeWidth = 640;
inline constexpr int kMaxPortraitWidth = 400;

// Gives `page` its own background and the keyboard, and centres `content` in the box the
// entrance moves; returns that box.
[[nodiscard]] SlideFadeBox* frame(QWidget* page, QWidget* content);

// The header's column: no margins, 10 px between its rows.
[[nodiscard]] QVBoxLayout* headerColumn(QWidget* header);

// Sizes what both pages show for `metrics`.
void applyMetrics(const PinMetrics& metrics, QWidget* content, PinBadge* badge, PinDots* dots, PinKeypad* keypad);

// A digit or Backspace goes to the page and is accepted; held-down repeats are not new
// presses, so they and every other key go on to the parent.
void routeKey(QKeyEvent* event, const std::function<void(int)>& onDigit, const std::function<void()>& onBackspace);

// 700 ms on an ease-out cubic curve: the content fades in while rising from 10 % of its
// height. `hide` puts it at the start; `run` plays it, when the page is first shown.
void hideForEntrance(SlideFadeBox* content);
void runEntrance(SlideFadeBox* content);

// A colour of its own for one label (a label the sheet gives no colour), set at every
// frame of a fade: through its palette, which re-polishes nothing.
void setTextColor(QLabel* label, const QColor& color);

}  // namespace pinpage
