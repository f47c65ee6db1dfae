#pragma once
// Snack bars belong to the window, not to the page that showed them: a page may close
// right after showing one ("Reset link sent to ...") and the bar stays up over the page
// below. One bar shows at a time; the others wait their turn in order.
//
//   SnackBar::show(this, QStringLiteral("Settings saved"), SnackKind::Success);
//   SnackBar::show(this, friendlyError(e), SnackKind::Failure, SnackBar::kDefaultDuration, true);
//   SnackBar::hideCurrent(this);   // the showing one goes, the next waiting one follows
//
// Success shows on green, failure on red, info on the neutral dark bar. A floating bar is
// an inset card above the window's bottom edge; the other kind spans the bottom edge.
// Clicking a bar dismisses it; floating buttons that keepClear() rise above it. The text
// is always shown as plain text.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>

class QTimer;
class QVariantAnimation;

enum class SnackKind { Success, Failure, Info };

class SnackBar {
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};

  static void show(QWidget* anyWidgetInWindow, const QString& text, SnackKind kind = SnackKind::Info,
                   std::chrono::milliseconds duration = kDefaultDuration, bool floating = false,
                   const QIcon& icon = {});
  static void hideCurrent(QWidget* anyWidgetInWindow);
  // A floating button at the foot of a screen rises above a bar that would cover it, and
  // settles back when the bar goes; the screen keeps placing it as before.
  //   SnackBar::keepClear(m_fab);
  static void keepClear(QWidget* floatingButton);

  // While alive, every bar that shows stays for `duration` whatever it asked for, so a
  // test of what follows a bar need not wait out the seconds a reader is given. Nests.
  //   SnackBar::ScopedDuration brief(std::chrono::milliseconds(50));
  class ScopedDuration {
   public:
    explicit ScopedDuration(std::chrono::milliseconds duration);
    ~ScopedDuration();
    ScopedDuration(const ScopedDuration&) = delete;
    ScopedDuration& operator=(const ScopedDuration&) = delete;
    [[nodiscard]] std::chrono::milliseconds duration() const { return m_duration; }

   private:
    std::chrono::milliseconds m_duration;
    ScopedDuration* m_previous;
  };
};

// The per-window queue behind SnackBar; created on first use as a child of the window.
class SnackBarHost : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QString text;
    SnackKind kind = SnackKind::Info;
    std::chrono::milliseconds duration = SnackBar::kDefaultDuration;
    bool floating = false;
    QIcon icon;
  };

  [[nodiscard]] static SnackBarHost* of(QWidget* anyWidgetInWindow);

  void enqueue(Request request);
  void hideCurrent();

  // The bar on screen (object name "snackBar"), null when none.
  [[nodiscard]] QWidget* currentBar() const;
  [[nodiscard]] QString currentText() const;
  [[nodiscard]] int waitingCount() const { return static_cast<int>(m_waiting.size()); }

 Q_SIGNALS:
  void barShown(const QString& text);
  void barHidden(const QString& text);
  // The showing bar's rectangle in the window, at every step of its motion; empty once
  // it has gone.
  void barMoved(const QRect& geometry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SnackBarHost(QWidget* window);
  void showNext();
  void place();
  void setProgress(qreal progress);

  QWidget* m_window;
  std::deque<Request> m_waiting;
  QPointer<QWidget> m_bar;  // Owned by the window while shown.
  Request m_current;
  bool m_leaving = false;
  qreal m_progress = 0.0;
  QTimer* m_timer;  // Owned (child).
  QPointer<QVariantAnimation> m_animation;
};
