/*
 * Shows content as a modal over a window, placing it through a replaceable placement function and
 * fading it with the overlay's progress. The base overlay drives opening, closing and progress,
 * and calls back here to lay out and to fade. Layout also runs again when the content asks for it,
 * so a dialog whose content grows stays correctly placed.
 */
#include "shared/widgets/barrier_dialog.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>

namespace {

constexpr int kInsetX = 40;
constexpr int kInsetY = 24;

int preferredHeight(QWidget* content, int width) {
  if (content->hasHeightForWidth()) return content->heightForWidth(width);
  if (QLayout* layout = content->layout(); layout && layout->hasHeightForWidth()) {
    return layout->totalHeightForWidth(width);
  }
  return content->sizeHint().height();
}

}  // namespace

BarrierDialog::BarrierDialog(QWidget* over, QWidget* content, bool barrierDismissible, Placement placement)
    : ModalOverlay(over, content, barrierDismissible,
                   Timing{std::chrono::milliseconds{150}, std::chrono::milliseconds{150}}),
      m_placement(placement ? std::move(placement) : Placement(&BarrierDialog::centered)) {
  setObjectName(QStringLiteral("barrierDialog"));
  if (content) content->installEventFilter(this);
}

BarrierDialog* BarrierDialog::open(QWidget* over, QWidget* content, bool barrierDismissible, Placement placement) {
  auto* dialog = new BarrierDialog(over, content, barrierDismissible, std::move(placement));
  dialog->ModalOverlay::open();
  return dialog;
}

bool BarrierDialog::close(const QWidget* insideDialog, QVariant result) {
  return ModalOverlay::closeEnclosing(insideDialog, std::move(result));
}

// Width is settled before height, because wrapped content gets taller as it narrows. In an 800 x
// 600 area the room is 720 x 552, so a 900 wide hint becomes 720 and the height is asked for at
// 720.
QRect BarrierDialog::centered(const QRect& area, QWidget* content) {
  const QRect room = area.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
  const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
  int width = std::clamp(hint.width(), content->minimumWidth(), content->maximumWidth());
  // An area narrower than 80 px gives a negative room; the outer max keeps the width at 0 then.
  width = std::max(0, std::min(width, room.width()));
  int height = std::clamp(preferredHeight(content, width), content->minimumHeight(), content->maximumHeight());
  height = std::max(0, std::min(height, room.height()));
  QRect r(0, 0, width, height);
  r.moveCenter(area.center());
  return r;
}

void BarrierDialog::layoutContent() {
  if (content()) content()->setGeometry(m_placement(rect(), content()));
}

void BarrierDialog::progressChanged() {
  QWidget* c = content();
  if (!c) return;
  // The fade lives on the content only while it runs, so a shown dialog carries no effect.
  // Content that animates its own entrance holds an effect of its own: replacing it would
  // delete an effect the content still drives, so such content is left to that effect.
  if (progress() >= 1.0) {
    // Removing the effect deletes it, which clears the QPointer; a later progress below 1 then
    // makes a new one.
    if (m_fade && c->graphicsEffect() == m_fade) c->setGraphicsEffect(nullptr);
    return;
  }
  if (!m_fade) {
    if (c->graphicsEffect()) return;
    m_fade = new QGraphicsOpacityEffect(c);
    c->setGraphicsEffect(m_fade);
  } else if (c->graphicsEffect() != m_fade) {
    return;
  }
  m_fade->setOpacity(progress());
}

bool BarrierDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed, and still goes on to the base filter.
  if (watched == content() && event->type() == QEvent::LayoutRequest) layoutContent();
  return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<QVariant> showBarrierDialog(QWidget* over, QWidget* content, bool barrierDismissible) {
  return BarrierDialog::open(over, content, barrierDismissible)->result();
}
