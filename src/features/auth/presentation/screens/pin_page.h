#pragma once
// What the two PIN pages share beyond the keypad: the entrance and small colour helpers.
#include <QColor>

class QLabel;
class QVariantAnimation;
class SlideFadeBox;

namespace pinpage {

// 700 ms on an ease-out cubic curve: the content fades in while rising from 10 % of its
// height. `hide` puts it at the start; `run` plays it, when the page is first shown.
void hideForEntrance(SlideFadeBox* content);
void runEntrance(SlideFadeBox* content);

[[nodiscard]] QColor blend(const QColor& from, const QColor& to, qreal t);
// A colour of its own for one label, over whatever the style sheet gives it.
void setTextColor(QLabel* label, const QColor& color);

}  // namespace pinpage
