#include "app/my_app.h"

#include "core/providers/theme_provider.h"
#include "core/services/outbox_sender.h"
#include "core/theme/app_logo.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/heap.h"
#include "core/utils/motion.h"
#include "core/widgets/first_exposure.h"
#include "core/widgets/update_checker.h"
#include "shared/widgets/ui.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr std::chrono::milliseconds kThemeFade{200};

// A small indeterminate ring. It turns only while motion is enabled.
class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(28, 28);
    auto* turn = new QVariantAnimation(this);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(1000);
    turn->setLoopCount(-1);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_angle = v.toReal();
      update();
    });
    Motion::run(turn);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
    QColor track = AppTheme::current().colors().primary;
    track.setAlphaF(0.18);
    p.setPen(QPen(track, 3));
    p.drawEllipse(ring);
    p.setPen(QPen(AppTheme::current().colors().primary, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, int((90 - m_angle) * 16), -100 * 16);
  }

 private:
  qreal m_angle = 0;
};

}  // namespace

QWidget* MyApp::waitingPage(state::ProviderContainer&) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("waitingPage"));
  auto* layout = new QVBoxLayout(page);
  layout->setSpacing(ui::kGapXLarge);
  layout->addStretch();
  auto* logo = new QLabel(page);
  logo->setPixmap(AppLogo::pixmap(60, page->devicePixelRatioF()));
  logo->setAlignment(Qt::AlignCenter);
  layout->addWidget(logo, 0, Qt::AlignHCenter);
  layout->addWidget(new Spinner(page), 0, Qt::AlignHCenter);
  layout->addStretch();
  return page;
}

MyApp::MyApp(state::ProviderContainer& container, GateFactory gate, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("myApp"));
  setWindowTitle(QStringLiteral("Varnok"));
  const QLocale enUs(QLocale::English, QLocale::UnitedStates);
  QLocale::setDefault(enUs);
  setLocale(enUs);
  setAutoFillBackground(true);
  resize(1280, 800);
  setMinimumSize(360, 520);

  // The stored mode is read when the notifier is made, so the theme is in place before
  // the first frame and nothing flashes.
  m_themeSubscription = m_container.listen(themeModeProvider, [this](ThemeModeNotifier& notifier) {
    showThemeFor(notifier.state());
  });
  // The window's polish is the process's first, which parses the application's sheet:
  // it needs no font, so it runs here, while the fonts' thread finishes, rather than in
  // the gate, which waits for that thread first.
  ensurePolished();
  // The window's buffer (4 MB at 1280 x 800), written whole by the first paint: fresh, it
  // takes a page fault every 4 KB, which on a virtual machine was most of that paint. Its
  // pages are mapped at once now, while the fonts' thread finishes too.
  heap::mapNextBlock(std::size_t(std::ceil(width() * devicePixelRatioF())) *
                     std::size_t(std::ceil(height() * devicePixelRatioF())) * 4);

  // Money recorded in an earlier run, or while the service was away, goes out as soon as
  // the user who recorded it is signed in.
  (void)m_container.read(outboxSenderProvider);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_navigator = new AppNavigator(this);
  layout->addWidget(m_navigator);
  QWidget* gatePage = gate ? gate(m_container) : waitingPage(m_container);
  m_home = new UpdateChecker(m_container, gatePage);
  Route first = fadeRoute();
  first.transition = Route::Transition::None;
  first.escapePops = false;
  // The home page never leaves the stack by a pop, so nobody waits for this push.
  async::start(m_navigator->push(m_home, first), QStringLiteral("Showing the home page"));
}

MyApp::~MyApp() = default;

void MyApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_waitingForFrame) return;
  m_waitingForFrame = true;
  // The window itself gets no paint event (its pages cover it): its first frame is drawn
  // as it is exposed.
  afterFirstExposure(this, [this] { afterFirstFrame(); });
}

void MyApp::afterFirstFrame() {
  m_framePainted = true;
  // The icon is drawn from the logo at seven sizes, which would cost the first frame
  // several milliseconds: it comes behind what that frame queued for the next turn.
  QTimer::singleShot(0, this, [this] {
    Q_EMIT firstFrameShown();
    QTimer::singleShot(0, this, [this] { setWindowIcon(AppLogo::icon()); });
  });
  // The whole sheet in place of the gate's that the first frame was polished by: its parse
  // and every widget polished again (the gate's pages to the same looks) hold the loop some
  // 10 ms, so they come once the sign-in page's entrance is over, before the update check
  // can show its dialog. A shell made sooner asks for the whole sheet itself.
  QTimer::singleShot(AppTheme::kWholeSheetAfterFirstFrame, this, [] { AppTheme::applyWholeSheet(); });
}

void MyApp::showThemeFor(ThemeMode mode) {
  const AppTheme& next = themeFor(mode);
  if (m_theme == &next && &AppTheme::current() == &next) return;
  const bool animate = m_theme && isVisible() && Motion::enabled();
  const QPixmap before = animate ? grab() : QPixmap();
  m_theme = &next;
  // Until the first frame only the gate's pages are made: the gate's sheet is enough.
  AppTheme::apply(next, m_framePainted ? AppTheme::Sheet::Whole : AppTheme::Sheet::Gate);
  if (animate) crossFadeFrom(before);
}

void MyApp::crossFadeFrom(const QPixmap& snapshot) {
  // A second change while one fades starts from what is on screen now; the old
  // snapshot is part of it.
  if (m_fade) delete m_fade.data();
  auto* cover = new QLabel(this);
  cover->setObjectName(QStringLiteral("themeFadeSnapshot"));
  cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  cover->setPixmap(snapshot);
  cover->setGeometry(rect());
  auto* effect = new QGraphicsOpacityEffect(cover);
  effect->setOpacity(1.0);
  cover->setGraphicsEffect(effect);
  cover->show();
  cover->raise();
  m_fade = cover;

  auto* fade = new QPropertyAnimation(effect, "opacity", cover);
  fade->setObjectName(QStringLiteral("themeFade"));
  fade->setDuration(int(kThemeFade.count()));
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  connect(fade, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
  Motion::run(fade);
}
