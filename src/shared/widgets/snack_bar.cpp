/*
 * Shows short messages one at a time at the foot of a window. SnackBar's static calls find or
 * create the window's one SnackBarHost, whose enqueue() queues the request; showNext() builds the
 * bar, fades it in and starts the timer, and hideCurrent(), reached by timer, click or caller,
 * fades it out, deletes it and calls showNext() again. Both animations drive setProgress(), which
 * sets the opacity and has place() position the bar and emit barMoved. ClearanceKeeper listens to
 * that signal to lift a floating button over the bar.
 */
#include "shared/widgets/snack_bar.h"

#include "core/theme/app_colors.h"
#include "core/utils/motion.h"
#include "shared/widgets/ui.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>

namespace {

using namespace std::chrono_literals;

constexpr int kFloatingMargin = 16;
constexpr int kFloatingMaxWidth = 640;
constexpr int kFloatingRadius = 8;
constexpr int kMinHeight = 48;
constexpr int kIconSize = 20;
// A service answer can be a whole error page; the bar shows its start.
constexpr int kMaxTextLength = 400;
constexpr auto kEnter = 250ms;
constexpr auto kExit = 200ms;

// The innermost live override, or null for none; each one links to the one before it through
// m_previous.
SnackBar::ScopedDuration* g_duration = nullptr;

QColor background(SnackKind kind) {
  switch (kind) {
    case SnackKind::Success: return AppColors::green;
    case SnackKind::Failure: return AppColors::red;
    case SnackKind::Info: break;
  }
  return AppColors::snackInfo;
}

QString kindName(SnackKind kind) {
  switch (kind) {
    case SnackKind::Success: return QStringLiteral("success");
    case SnackKind::Failure: return QStringLiteral("failure");
    case SnackKind::Info: break;
  }
  return QStringLiteral("info");
}

class SnackBarWidget : public QWidget {
 public:
  SnackBarWidget(QWidget* window, const SnackBarHost::Request& request, std::function<void()> onClick)
      : QWidget(window), m_colour(background(request.kind)), m_floating(request.floating),
        m_onClick(std::move(onClick)) {
    setObjectName(QStringLiteral("snackBar"));
    setProperty("kind", kindName(request.kind));
    setProperty("floating", request.floating);
    setAttribute(Qt::WA_StyledBackground, false);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(ui::margins(ui::kGapLarge, 14));
    layout->setSpacing(ui::kGapMedium);
    if (!request.icon.isNull()) {
      auto* icon = new QLabel(this);
      icon->setObjectName(QStringLiteral("snackBarIcon"));
      icon->setPixmap(request.icon.pixmap(kIconSize, kIconSize));
      layout->addWidget(icon, 0, Qt::AlignTop);
    }
    QString text = request.text;
    if (text.size() > kMaxTextLength) text = text.left(kMaxTextLength - 1) + QChar(0x2026);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    // Text from a service may hold markup; as plain text it shows as written instead of being read
    // as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    QFont font = m_label->font();
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    layout->addWidget(m_label, 1);
  }

  [[nodiscard]] bool floating() const { return m_floating; }

  // The bar's rectangle in the window for the window's current size.
  [[nodiscard]] QRect restingGeometry(const QSize& window) const {
    // A floating bar in a window 1000 wide is 640 wide at x = 180; at 400 it is 368 wide at x =
    // 16. The width must come first, since the wrapped text's height depends on it, and y counts
    // up from the bottom, so longer text grows the bar upwards.
    const int width =
        std::max(0, m_floating ? std::min(window.width() - 2 * kFloatingMargin, kFloatingMaxWidth) : window.width());
    const int height = std::max(
        kMinHeight, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height());
    const int x = (window.width() - width) / 2;
    const int y = window.height() - height - (m_floating ? kFloatingMargin : 0);
    return {x, y, width, height};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF r = QRectF(rect());
    if (m_floating) {
      // A soft shadow, drawn here because the widget's one graphics effect is the fade.
      for (int i = 3; i >= 1; --i) {
        QColor ring = AppColors::snackShadowStep;
        // The passes overlap: the rings from 3 down to 1 get one, two and three times the base
        // alpha, so the shadow darkens towards the bar, whose body stops 2 pixels short of the
        // bottom to let it show.
        ring.setAlpha(ring.alpha() * (4 - i));
        painter.setBrush(ring);
        painter.drawRoundedRect(r.adjusted(0, i, 0, 0), kFloatingRadius, kFloatingRadius);
      }
      painter.setBrush(m_colour);
      painter.drawRoundedRect(r.adjusted(0, 0, 0, -2), kFloatingRadius, kFloatingRadius);
    } else {
      painter.fillRect(rect(), m_colour);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick) m_onClick();
  }
  // QWidget ignores a press by default, which would pass it on to the window behind; accepting it
  // keeps the click, and its release, with the bar.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  QColor m_colour;
  bool m_floating;
  std::function<void()> m_onClick;
  QLabel* m_label;
};

// Moves its button up while the window's bar would cover it. The screen places the button
// where it rests; moves made here are told apart from the screen's by `m_moving`.
class ClearanceKeeper : public QObject {
 public:
  explicit ClearanceKeeper(QWidget* button) : QObject(button), m_button(button) {
    setObjectName(QStringLiteral("snackBarClearance"));
    button->installEventFilter(this);
    if (button->isVisible()) follow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_button) {
      // A move made elsewhere sets a new resting place; without the m_moving test the lifted
      // position would be taken for one, and the button would not come back down.
      if (event->type() == QEvent::Move && !m_moving) {
        m_rest = m_button->pos();
        apply();
      } else if (event->type() == QEvent::Show) {
        follow();
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void follow() {
    m_rest = m_button->pos();
    SnackBarHost* host = SnackBarHost::of(m_button);
    // Looked up on every show, as the button may have come into another window; the old host's
    // signal is then dropped so two bars cannot steer one button.
    if (host && host != m_host) {
      if (m_host) disconnect(m_host, nullptr, this, nullptr);
      m_host = host;
      connect(host, &SnackBarHost::barMoved, this, [this](const QRect& bar) {
        m_bar = bar;
        apply();
      });
      // A bar may already be up, and barMoved only tells of later changes.
      m_bar = host->currentBar() ? host->currentBar()->geometry() : QRect();
    }
    apply();
  }

  void apply() {
    QWidget* parent = m_button->parentWidget();
    if (!parent) return;
    int lift = 0;
    if (!m_bar.isEmpty()) {
      const QRect rest(parent->mapTo(m_button->window(), m_rest), m_button->size());
      const bool under = rest.right() >= m_bar.left() && rest.left() <= m_bar.right();
      // QRect::bottom() is the last row inside, hence the + 1. A button resting with bottom 589
      // over a bar at top 552 is lifted by 589 + 12 - 552 + 1 = 50 to bottom 539, leaving rows 540
      // to 551 free.
      if (under) lift = std::max(0, rest.bottom() + kClearance - m_bar.top() + 1);
    }
    const QPoint target = m_rest - QPoint(0, lift);
    if (m_button->pos() == target) return;
    m_moving = true;
    m_button->move(target);
    m_moving = false;
  }

  static constexpr int kClearance = 12;
  QWidget* m_button;
  QPointer<SnackBarHost> m_host;
  QPoint m_rest;
  QRect m_bar;
  bool m_moving = false;
};

}  // namespace

SnackBar::ScopedDuration::ScopedDuration(std::chrono::milliseconds duration)
    : m_duration(duration), m_previous(g_duration) {
  g_duration = this;
}

// Restores the outer override, so these objects must be destroyed in reverse order of creation, as
// scopes do.
SnackBar::ScopedDuration::~ScopedDuration() { g_duration = m_previous; }

void SnackBar::keepClear(QWidget* floatingButton) {
  if (floatingButton &&
      !floatingButton->findChild<QObject*>(QStringLiteral("snackBarClearance"), Qt::FindDirectChildrenOnly))
    new ClearanceKeeper(floatingButton);
}

void SnackBar::show(QWidget* anyWidgetInWindow, const QString& text, SnackKind kind, std::chrono::milliseconds duration,
                    bool floating, const QIcon& icon) {
  if (SnackBarHost* host = SnackBarHost::of(anyWidgetInWindow)) {
    host->enqueue(SnackBarHost::Request{text, kind, duration, floating, icon});
  }
}

void SnackBar::hideCurrent(QWidget* anyWidgetInWindow) {
  if (SnackBarHost* host = SnackBarHost::of(anyWidgetInWindow)) host->hideCurrent();
}

SnackBarHost* SnackBarHost::of(QWidget* anyWidgetInWindow) {
  if (!anyWidgetInWindow) return nullptr;
  QWidget* window = anyWidgetInWindow->window();
  if (auto* host = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
  return new SnackBarHost(window);
}

SnackBarHost::SnackBarHost(QWidget* window) : QObject(window), m_window(window), m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("snackBarHost"));
  m_timer->setSingleShot(true);
  connect(m_timer, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
  window->installEventFilter(this);
}

QWidget* SnackBarHost::currentBar() const { return m_bar; }

QString SnackBarHost::currentText() const { return m_bar ? m_current.text : QString(); }

void SnackBarHost::enqueue(Request request) {
  m_waiting.push_back(std::move(request));
  if (!m_bar) showNext();
}

void SnackBarHost::showNext() {
  if (m_waiting.empty() || m_bar) return;
  m_current = std::move(m_waiting.front());
  m_waiting.pop_front();
  m_leaving = false;
  auto* bar = new SnackBarWidget(m_window, m_current, [this] { hideCurrent(); });
  m_bar = bar;
  m_progress = 0.0;
  bar->setGraphicsEffect(new QGraphicsOpacityEffect(bar));
  // Places the bar at its starting position and makes it transparent before show(), so it does not
  // flash at full strength.
  setProgress(0.0);
  bar->show();
  bar->raise();
  Q_EMIT barShown(m_current.text);

  auto* animation = new QVariantAnimation(this);
  animation->setObjectName(QStringLiteral("snackBarEntrance"));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(static_cast<int>(kEnter.count()));
  animation->setEasingCurve(Motion::easeOutCubic());
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });
  connect(animation, &QAbstractAnimation::finished, this, [this] {
    setProgress(1.0);
    if (m_bar && !m_leaving) m_bar->setGraphicsEffect(nullptr);
  });
  m_animation = animation;
  // The override is read when the bar comes up, not when it was queued, and the time runs from the
  // start of the entrance, so the fade-in counts towards it.
  m_timer->start(g_duration ? g_duration->duration() : m_current.duration);
  Motion::run(animation, QAbstractAnimation::DeleteWhenStopped);
}

void SnackBarHost::hideCurrent() {
  if (!m_bar || m_leaving) return;
  m_leaving = true;
  m_timer->stop();
  if (m_animation) m_animation->stop();
  // The entrance removes its effect when it finishes; a bar hidden before that still has it.
  if (!m_bar->graphicsEffect()) m_bar->setGraphicsEffect(new QGraphicsOpacityEffect(m_bar));
  auto* animation = new QVariantAnimation(this);
  animation->setObjectName(QStringLiteral("snackBarExit"));
  // Starts at the current progress, so a bar dismissed halfway in fades from there instead of
  // jumping to full.
  animation->setStartValue(m_progress);
  animation->setEndValue(0.0);
  animation->setDuration(static_cast<int>(kExit.count()));
  animation->setEasingCurve(Motion::easeIn());
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });
  connect(animation, &QAbstractAnimation::finished, this, [this] {
    // Copied first because a slot on the signals below may enqueue: with m_bar already null that
    // shows a new bar and replaces m_current. The showNext() at the end then finds a bar up and
    // returns.
    const QString text = m_current.text;
    if (m_bar) {
      m_bar->hide();
      m_bar->deleteLater();
      m_bar = nullptr;
    }
    Q_EMIT barMoved(QRect());
    Q_EMIT barHidden(text);
    showNext();
  });
  m_animation = animation;
  Motion::run(animation, QAbstractAnimation::DeleteWhenStopped);
}

void SnackBarHost::setProgress(qreal progress) {
  m_progress = progress;
  if (!m_bar) return;
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_bar->graphicsEffect())) effect->setOpacity(progress);
  place();
}

void SnackBarHost::place() {
  auto* bar = static_cast<SnackBarWidget*>(m_bar.data());
  if (!bar) return;
  QRect r = bar->restingGeometry(m_window->size());
  // Fixed bars rise from the window's edge; floating ones drift up a little as they fade in.
  const int travel = bar->floating() ? 12 : r.height();
  // At progress 0.25 a fixed bar 48 high sits 36 pixels below its resting place and a floating one
  // 9.
  r.translate(0, qRound((1.0 - m_progress) * travel));
  bar->setGeometry(r);
  Q_EMIT barMoved(r);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    if (event->type() == QEvent::Resize) place();
    // Dialogs and sheets opened while a bar shows go under it, so the bar stays readable.
    if (event->type() == QEvent::ChildAdded && m_bar) {
      // Deferred because ChildAdded can arrive while the new child is still being set up; m_bar as
      // context cancels the call if the bar is deleted first.
      QTimer::singleShot(0, m_bar, [bar = m_bar] {
        if (bar) bar->raise();
      });
    }
  }
  return QObject::eventFilter(watched, event);
}
