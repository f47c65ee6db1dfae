#include "core/utils/modal_overlay.h"

#include "core/utils/completion.h"
#include "core/utils/motion.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Material's scrim: black at 54 %.
constexpr int kBarrierAlpha = 138;

bool isEnter(const QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  return modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

// Where Enter means "done": a one-line field, a number box or a drop-down.
bool isField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w);
}

QCoro::Task<QVariant> awaitCompletion(std::shared_ptr<Completion<QVariant>> done) {
  co_return co_await Completion<QVariant>::wait(std::move(done));
}

}  // namespace

ModalOverlay::ModalOverlay(QWidget* anyWidgetInWindow, QWidget* content, bool barrierDismissible, Timing timing)
    : QWidget(anyWidgetInWindow ? anyWidgetInWindow->window() : nullptr),
      m_window(anyWidgetInWindow ? anyWidgetInWindow->window() : nullptr), m_content(content),
      m_barrierDismissible(barrierDismissible), m_timing(timing), m_done(Completion<QVariant>::create()) {
  setObjectName(QStringLiteral("modalOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  if (m_content) m_content->setParent(this);
  hide();
}

ModalOverlay::~ModalOverlay() {
  // QWidget's destructor clears the focus and so emits focusChanged, when this object is
  // no longer an overlay: the connection must end before that.
  disconnect(m_focusWatch);
  // Resuming waiters from inside a destructor (often the window's) would run their code
  // on a half-destroyed tree; they resume on the next turn of the event loop instead.
  if (!m_done->isDone()) {
    QTimer::singleShot(0, qApp, [done = m_done] { done->complete(QVariant()); });
  }
}

QCoro::Task<QVariant> ModalOverlay::result() const { return awaitCompletion(m_done); }

void ModalOverlay::open() {
  if (!m_window) {
    // Nowhere to show it: treat as dismissed rather than leave the caller waiting.
    m_closing = true;
    m_done->complete(QVariant());
    deleteLater();
    return;
  }
  m_window->installEventFilter(this);
  m_focusWatch =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
  setGeometry(m_window->rect());
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused->window() == m_window) m_focusBefore = focused;
  progressChanged();  // the first frame already shows the starting state
  show();
  raise();
  layoutContent();
  focusInside();
  animateTo(1.0, m_timing.in, entranceCurve());
}

void ModalOverlay::done(QVariant value) {
  if (m_closing) return;
  m_closing = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (m_window) m_window->removeEventFilter(this);
  if (m_focusBefore && m_focusBefore->isVisible()) {
    m_focusBefore->setFocus(Qt::OtherFocusReason);
  } else if (auto* below = topmost(this)) {
    below->focusInside();
  }
  animateTo(0.0, m_timing.out, exitCurve());  // deletes the overlay once it has run
  Q_EMIT closed(value);
  auto done = m_done;
  done->complete(std::move(value));  // last: waiters may do anything, this included
}

void ModalOverlay::animateTo(qreal target, std::chrono::milliseconds duration, const QEasingCurve& curve) {
  if (m_animation) {
    m_animation->stop();
    m_animation->deleteLater();
    m_animation = nullptr;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setObjectName(target > 0.5 ? QStringLiteral("overlayEntrance") : QStringLiteral("overlayExit"));
  animation->setStartValue(m_progress);
  animation->setEndValue(target);
  animation->setDuration(static_cast<int>(duration.count()));
  animation->setEasingCurve(curve);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });
  connect(animation, &QAbstractAnimation::finished, this, [this, animation, target] {
    setProgress(target);
    if (m_animation == animation) m_animation = nullptr;
    animation->deleteLater();
    if (m_closing) deleteLater();
  });
  m_animation = animation;
  Motion::run(animation);
}

void ModalOverlay::setProgress(qreal value) {
  if (qFuzzyCompare(m_progress, value)) return;
  m_progress = value;
  progressChanged();
  update();
}

QEasingCurve ModalOverlay::entranceCurve() const { return Motion::easeOut(); }
QEasingCurve ModalOverlay::exitCurve() const { return Motion::easeIn(); }

void ModalOverlay::barrierPressed() {
  if (m_barrierDismissible) done();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, qRound(kBarrierAlpha * m_progress)));
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();  // nothing under the barrier may be reached
  if (m_closing) return;
  if (m_content && m_content->geometry().contains(event->position().toPoint())) return;
  if (event->button() == Qt::LeftButton) barrierPressed();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (m_barrierDismissible && !m_closing) done();
    return;
  }
  if (isEnter(event) && !m_closing) {
    // Enter comes here when the focused widget left it alone: a button outside a QDialog
    // takes Space only, and a field passes Enter on.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) {
      if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
        event->accept();
        if (button->isEnabled()) button->click();
        return;
      }
      if (isField(focused)) {
        event->accept();
        if (QAbstractButton* confirm = confirmingButton()) confirm->click();
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

QAbstractButton* ModalOverlay::confirmingButton() const {
  // The filled primary button that confirms: the one lowest down and then furthest right,
  // where a dialog's action row stands (a choice of method above it may be filled too).
  QPushButton* found = nullptr;
  QPoint foundAt;
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (!button->isVisibleTo(this) || button->property("variant").toString() != QLatin1String("primary")) continue;
    const QPoint at = button->mapTo(this, QPoint(button->width(), button->height()));
    if (!found || at.y() > foundAt.y() || (at.y() == foundAt.y() && at.x() > foundAt.x())) {
      found = button;
      foundAt = at;
    }
  }
  // A busy or disabled one does nothing, as a click would not.
  return found && found->isEnabled() ? found : nullptr;
}

void ModalOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Resize) setGeometry(m_window->rect());
  return QWidget::eventFilter(watched, event);
}

QList<QWidget*> ModalOverlay::focusableChildren() const {
  QList<QWidget*> result;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      result.append(w);
    }
  }
  return result;
}

bool ModalOverlay::focusNextPrevChild(bool next) {
  const QList<QWidget*> chain = focusableChildren();
  if (chain.isEmpty()) {
    setFocus(Qt::TabFocusReason);
    return true;
  }
  const int at = chain.indexOf(QApplication::focusWidget());
  const int count = static_cast<int>(chain.size());
  const int target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
  chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void ModalOverlay::focusInside() {
  if (m_lastFocusInside && m_lastFocusInside->isVisible()) {
    m_lastFocusInside->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (m_content && m_content->focusWidget() && isAncestorOf(m_content->focusWidget())) {
    m_content->focusWidget()->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The first field takes the focus, so what is typed goes there: not the scroll area a
  // form stands in, which comes before the form's fields. Without a field, the first
  // control that is no button: buttons wait for Tab, so none looks pressed on opening.
  const QList<QWidget*> chain = focusableChildren();
  const auto field = std::find_if(chain.cbegin(), chain.cend(), [](const QWidget* w) {
    return isField(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
  });
  const auto control =
      std::find_if(chain.cbegin(), chain.cend(), [](const QWidget* w) { return !qobject_cast<const QAbstractButton*>(w); });
  if (field != chain.cend()) {
    (*field)->setFocus(Qt::OtherFocusReason);
  } else if (control != chain.cend()) {
    (*control)->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
}

void ModalOverlay::keepFocusInside(QWidget* now) {
  if (!now || m_closing) return;
  if (now == this || isAncestorOf(now)) {
    m_lastFocusInside = now;
    return;
  }
  if (now->window() != m_window || topmost(this) != this) return;
  if (auto* other = enclosing(now); other && other != this) return;  // a newer overlay
  focusInside();
}

ModalOverlay* ModalOverlay::enclosing(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* overlay = qobject_cast<ModalOverlay*>(const_cast<QWidget*>(w))) return overlay;
  }
  return nullptr;
}

QList<ModalOverlay*> ModalOverlay::openOverlays(const QWidget* anyWidgetInWindow) {
  QList<ModalOverlay*> result;
  if (!anyWidgetInWindow) return result;
  const QWidget* window = anyWidgetInWindow->window();
  for (QObject* child : window->children()) {
    auto* overlay = qobject_cast<ModalOverlay*>(child);
    if (overlay && !overlay->isClosing()) result.append(overlay);
  }
  return result;
}

ModalOverlay* ModalOverlay::topmost(const QWidget* anyWidgetInWindow) {
  const QList<ModalOverlay*> open = openOverlays(anyWidgetInWindow);
  for (auto it = open.crbegin(); it != open.crend(); ++it) {
    if (!(*it)->m_steppedAside) return *it;
  }
  return nullptr;
}

void ModalOverlay::stepAside() {
  if (m_closing || m_steppedAside) return;
  m_steppedAside = true;
  hide();
}

void ModalOverlay::stepBack() {
  if (m_closing || !m_steppedAside) return;
  m_steppedAside = false;
  show();
  raise();
  focusInside();
}

bool ModalOverlay::closeEnclosing(const QWidget* widget, QVariant value) {
  ModalOverlay* overlay = enclosing(widget);
  if (!overlay) return false;
  overlay->done(std::move(value));
  return true;
}
