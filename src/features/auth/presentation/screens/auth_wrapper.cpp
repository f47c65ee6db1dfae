#include "features/auth/presentation/screens/auth_wrapper.h"

#include "core/providers/auth_provider.h"
#include "core/services/pin_service.h"
#include "core/services/record_outbox.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/log.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/auth/presentation/screens/pin_setup_screen.h"
#include "features/auth/presentation/widgets/auth_logo.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/ui.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::milliseconds kSwitchDuration{450};

const QString kLoading = QStringLiteral("loading");
const QString kPinCheck = QStringLiteral("pin_check");
const QString kLogin = QStringLiteral("login");
const QString kPinLogin = QStringLiteral("pin_login");
const QString kPinSetup = QStringLiteral("pin_setup");
const QString kMain = QStringLiteral("main");

// Whether a PIN is stored, as the gate knows it. Read when a gate first needs it and again
// after each invalidation; while a new read runs, the last answer stays in force, so only
// the very first read counts as loading. It lives as long as the container, watched or
// not, so every gate of a run shares what it knows.
struct PinFlagState {
  bool started = false;
  bool running = false;
  std::optional<bool> isSet;
  bool failed = false;
};

class PinFlagNotifier : public state::StateNotifier<PinFlagState> {
 public:
  PinFlagNotifier() : StateNotifier(PinFlagState{}) {}

  // The first gate that needs the flag starts the first read.
  void watched() {
    if (!state().started) evaluate();
  }
  // A flag nobody has asked for yet is read when first needed anyway.
  void invalidate() {
    if (state().started) evaluate();
  }

  [[nodiscard]] AuthWrapper::PinFlag flag() const {
    const auto& s = state();
    return AuthWrapper::PinFlag{!s.started || (s.running && !s.isSet && !s.failed), s.failed, s.isSet.value_or(false)};
  }

 private:
  void evaluate() {
    PinFlagState next = state();
    next.started = true;
    next.running = true;
    setState(next);
    async::start(read(++m_generation), QStringLiteral("Reading the PIN flag"));
  }

  QCoro::Task<void> read(quint64 generation) {
    auto alive = guard();
    std::optional<bool> value;
    try {
      value = co_await PinService().isPinSet();
    } catch (const std::exception&) {
      async::logFailure(QStringLiteral("Reading the PIN flag failed: "), std::current_exception());
    }
    // Only the newest read counts.
    if (!alive || generation != m_generation) co_return;
    PinFlagState next = state();
    next.running = false;
    next.failed = !value.has_value();
    if (value) next.isSet = value;
    setState(next);
  }

  quint64 m_generation = 0;
};

const state::Provider<PinFlagNotifier> pinSetProvider{
    "pinSet", [](state::Ref&) { return std::make_unique<PinFlagNotifier>(); }};

// The new page slides up into place under the old one's fading picture. It is not faded
// in itself: the shell fills in while it comes, and a fade would render all of it again
// on every change of anything in it.
AnimatedSwitcher::Transition switchTransition() {
  AnimatedSwitcher::Transition transition{kSwitchDuration, Motion::easeInOut(), Motion::easeOutCubic(), QPointF(0, 0.04)};
  transition.fadeIn = false;
  return transition;
}

AuthWrapper::ShellFactory& shellFactory() {
  static AuthWrapper::ShellFactory factory;
  return factory;
}

// The waiting screen: the logo above a small spinner, nothing else.
QWidget* loadingScreen(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("loadingScreen"));
  page->setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  layout->addWidget(new AuthLogo(60, /*onCircle=*/false, 0, page), 0, Qt::AlignHCenter);
  layout->addSpacing(ui::kGapSection);
  layout->addWidget(new BusyIndicator(24, {}, 2.5, page), 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

// What the gate shows once signed in until the shell is there.
QWidget* placeholderShell(state::ProviderContainer&) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("shellPlaceholder"));
  page->setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Varnok"), page);
  title->setTextFormat(Qt::PlainText);
  title->setProperty("role", QStringLiteral("headline"));
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  return page;
}

}  // namespace

AuthWrapper::AuthWrapper(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container),
      m_switcher(new AnimatedSwitcher(switchTransition(), this)) {
  setObjectName(QStringLiteral("authWrapper"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_switcher);
  m_switcher->setObjectName(QStringLiteral("authSwitcher"));

  // A gate that brings the session stream to life sees its first value arrive, even when
  // the stored session is read at once; a later gate takes what is there as given.
  m_firstArrivalIsChange = !m_container.exists(authStateProvider);
  m_sessionSubscription =
      m_container.listen(authStateProvider, [this](SessionNotifier& session) { onSession(session.state()); });
  m_pinSubscription =
      m_container.listen(pinSetProvider, [this](PinFlagNotifier&) { scheduleBuild(); }, /*fireImmediately=*/false);
  build();
}

AuthWrapper::~AuthWrapper() = default;

void AuthWrapper::setShellFactory(ShellFactory factory) { shellFactory() = std::move(factory); }

QString AuthWrapper::currentKey() const { return m_switcher->currentKey(); }
QWidget* AuthWrapper::currentChild() const { return m_switcher->currentChild(); }
const QStringList& AuthWrapper::keyHistory() const { return m_switcher->history(); }

QString AuthWrapper::chooseKey(const SessionState& session, const PinFlag& pin, bool justSignedIn, bool unlocked) {
  if (!session.loaded) return kLoading;
  if (!session.user) return kLogin;
  if (pin.failed) return kLogin;
  if (pin.firstEvaluationRunning) return kPinCheck;
  if (pin.isSet) return unlocked ? kMain : kPinLogin;
  return justSignedIn ? kPinSetup : kLogin;
}

void AuthWrapper::onSession(const SessionState& next) {
  // A gate that is being replaced changes no flag, and leaves the PIN flag to its
  // successor.
  if (!AppNavigator::isShown(this)) return;
  const bool has = next.user.has_value();
  if (!m_sawFirstValue) {
    m_sawFirstValue = true;
    if (!m_firstArrivalIsChange || !has) {
      // What was there when the gate came is the starting point, not a change.
      m_hadSession = has;
      return;
    }
  }
  const bool had = m_hadSession;
  m_hadSession = has;
  if (!had && has) {
    m_justSignedIn = true;
  } else if (had && !has) {
    m_justSignedIn = false;
    m_unlocked = false;
    m_container.read(pinSetProvider).invalidate();
  }
  scheduleBuild();
}

void AuthWrapper::scheduleBuild() {
  if (m_buildPending) return;
  m_buildPending = true;
  // Like a frame: the flags are settled before the child is chosen, and a screen that
  // called back is not deleted under its own feet.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_buildPending = false;
        build();
      },
      Qt::QueuedConnection);
}

void AuthWrapper::build() {
  // A gate on its way out (sign-out puts a new one in its place) builds nothing more: a
  // sign-in page made here would take the keyboard from the new gate's.
  if (!AppNavigator::isShown(this)) return;
  const SessionState& session = m_container.read(authStateProvider).state();
  PinFlag pin;
  if (session.loaded && session.user) {
    auto& flag = m_container.read(pinSetProvider);
    flag.watched();
    pin = flag.flag();
    // The shell's first lists open the outbox on the event loop: a file not made yet is
    // made on a worker meanwhile (while the PIN is typed), not in their first turn.
    if (RecordOutbox* outbox = m_container.read(recordOutboxProvider)) outbox->prepareAhead();
  }
  const QString key = chooseKey(session, pin, m_justSignedIn, m_unlocked);
  // The shell costs more to build and paint than a frame allows: it comes together under
  // the PIN page's picture and comes in as a picture of its own.
  const auto arrival = key == kMain ? AnimatedSwitcher::Arrival::AsPicture : AnimatedSwitcher::Arrival::Live;
  if (m_switcher->show(key, [this, &key] { return buildChild(key); }, arrival)) {
    devlog::write(QStringLiteral("Sign-in gate shows ") + key);
  }
}

QWidget* AuthWrapper::buildChild(const QString& key) {
  // The gate's own pages are made in the switcher, where they stay: under the
  // application's style sheet a page polished on its own is unpolished and polished again,
  // widget by widget, when it is given a parent (a few milliseconds of the first frame).
  if (key == kLogin) return new LoginScreen(m_container, m_switcher);
  if (key == kPinLogin) {
    QPointer<AuthWrapper> self(this);
    return new PinLoginScreen(
        m_container,
        [self] {
          if (AppNavigator::isShown(self)) self->onPinEntered();
        },
        m_switcher);
  }
  if (key == kPinSetup) {
    QPointer<AuthWrapper> self(this);
    return new PinSetupScreen(
        m_container,
        [self] {
          if (AppNavigator::isShown(self)) self->onPinCreated();
        },
        m_switcher);
  }
  if (key == kMain) {
    // The shell's widgets need the whole sheet: a root not painted yet may still hold
    // the gate's.
    AppTheme::applyWholeSheet();
    const auto& factory = shellFactory();
    return factory ? factory(m_container) : placeholderShell(m_container);
  }
  return loadingScreen(m_switcher);
}

void AuthWrapper::onPinEntered() {
  m_unlocked = true;
  scheduleBuild();
}

void AuthWrapper::onPinCreated() {
  m_container.read(pinSetProvider).invalidate();
  m_unlocked = true;
  scheduleBuild();
}
