/*
 * Watches the whole application's events and keeps one outline drawn around the focused control
 * while the user works by keyboard. FocusRing::eventFilter() turns key, mouse and focus events
 * into two pieces of state, the keyboard flag and the target; follow() sets the target, and
 * place() shows, moves or hides the outline to match it. Move, resize, show, hide and reparent
 * events go straight to place(). Target and outline are held by QPointer, so either may be deleted
 * with its window at any time.
 */
#include "core/theme/focus_ring.h"

#include "core/theme/app_theme.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

namespace {

constexpr int kWidth = 2;
constexpr int kGap = 2;  // between the control and the ring
constexpr int kDefaultRadius = 12;

FocusRing* g_ring = nullptr;

class RingWidget : public QWidget {
 public:
  explicit RingWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("focusRing"));
    // The ring is raised above the control it marks, so clicks must fall through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  void setRadius(int radius) { m_radius = radius; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::current().colors().primary, kWidth));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path: pulling the rectangle in by 1 px on each side keeps the whole
    // 2 px stroke inside the widget instead of clipping its outer half.
    const qreal half = kWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius, m_radius);
  }

 private:
  int m_radius = kDefaultRadius;
};

// Controls that already show their focus, and a scrolling page or body that holds the
// focus only to scroll by keys: a ring around all of it would mark nothing the user can
// act on.
bool showsItsOwnFocus(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QScrollArea*>(w);
}

}  // namespace

void FocusRing::install() {
  // A second call does nothing, which keeps the filter single. Without an application g_ring stays
  // null, so a later call can still install it.
  if (g_ring || !qApp) return;
  g_ring = new FocusRing;
  g_ring->setParent(qApp);
  qApp->installEventFilter(g_ring);
}

QWidget* FocusRing::ringWidget() { return g_ring ? g_ring->m_ring.data() : nullptr; }

bool FocusRing::keyboardActive() { return g_ring && g_ring->m_keyboard; }

FocusRing::FocusRing() { setObjectName(QStringLiteral("focusRingHost")); }

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (m_keyboard) {
        m_keyboard = false;
        follow(nullptr);
      }
      break;
    case QEvent::KeyPress: {
      // Moving around with the keys after a click brings the marks back.
      const int key = static_cast<QKeyEvent*>(event)->key();
      const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down ||
                         key == Qt::Key_Left || key == Qt::Key_Right;
      if (moves && !m_keyboard) {
        m_keyboard = true;
        follow(QApplication::focusWidget());
      }
      break;
    }
    case QEvent::FocusIn: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || widget == m_ring) break;
      // Reasons other than these four leave the mode as it was: focus set by code after a Tab
      // still moves the ring, after a click it shows none.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
        m_keyboard = true;
      } else if (reason == Qt::MouseFocusReason) {
        m_keyboard = false;
      }
      follow(m_keyboard ? widget : nullptr);
      break;
    }
    case QEvent::FocusOut:
      if (watched == m_target) follow(nullptr);
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      // Ancestors count because moving a container shifts the target within the window without a
      // Move event of its own. The ring's own events also arrive here, but it is neither the
      // target nor an ancestor, so place() does not call itself again.
      if (m_target && watched->isWidgetType() &&
          (watched == m_target || static_cast<QWidget*>(watched)->isAncestorOf(m_target)))
        place();
      break;
    default: break;
  }
  // The filter only observes; returning true would swallow the event for its receiver.
  return false;
}

void FocusRing::follow(QWidget* target) {
  if (target && showsItsOwnFocus(target)) target = nullptr;
  m_target = target;
  place();
}

void FocusRing::place() {
  QWidget* target = m_target;
  // m_target is kept while it is hidden, so a later Show event can bring the ring back.
  if (!target || !target->isVisible() || !target->window()) {
    if (m_ring) m_ring->hide();
    return;
  }
  QWidget* window = target->window();
  // The ring is a child of one window and is clipped to it, so a target in another window needs a
  // new one.
  if (!m_ring || m_ring->parentWidget() != window) {
    if (m_ring) m_ring->deleteLater();
    m_ring = new RingWidget(window);
  }
  // The ring follows the part of the control that can be seen (a row scrolled half out
  // of its list gets a ring around the half that shows).
  const QRect visible = target->visibleRegion().boundingRect();
  if (visible.isEmpty()) {
    m_ring->hide();
    return;
  }
  const int margin = kWidth + kGap;
  // A visible part of 100x40 at (20, 30) gives a ring of 108x48 at (16, 26): the margin is 4 on
  // each side.
  const QRect inWindow(target->mapTo(window, visible.topLeft()), visible.size());
  bool ok = false;
  // The ring's corner lies 4 px outside the control's, so a focusRadius of 16 is drawn as 20.
  // Without the property the default of 12 is used as it is.
  const int radius = target->property("focusRadius").toInt(&ok);
  static_cast<RingWidget*>(m_ring.data())->setRadius(ok ? radius + margin : kDefaultRadius);
  m_ring->setGeometry(inWindow.adjusted(-margin, -margin, margin, margin));
  m_ring->raise();
  m_ring->show();
  m_ring->update();
}
