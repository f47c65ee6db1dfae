/*
 * Two asynchronous paths, the PIN check and the Windows Hello check, end in `succeed()`, which
 * hands control to the owner's callback. Input handlers and coroutines change the member flags and
 * then call `render()`, which derives texts, colours and visibility from them, so a state change
 * without a `render()` stays invisible. `relayout()` is separate and deals with size alone. The
 * first show plays the entrance and queues `initBiometrics()`, which decides between keypad and
 * Hello panel. Each coroutine keeps a `QPointer` to the page and asks whether it is still shown
 * after a wait before going on with page work.
 */
#include "features/auth/presentation/screens/pin_login_screen.h"

#include "core/providers/auth_provider.h"
#include "core/services/biometric_service.h"
#include "core/services/preferences.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/pin_page.h"
#include "features/auth/presentation/widgets/pin_badge.h"
#include "features/auth/providers/pin_pause_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/ui.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr std::chrono::milliseconds kStatusDuration{200};
constexpr std::chrono::milliseconds kHelloSwapDuration{200};
constexpr std::chrono::milliseconds kIconSwapDuration{200};

const QString kBiometricLockKey = QStringLiteral("biometric_lock");
const QString kWrongPin = QStringLiteral("Incorrect PIN. Please try again.");

Glyph lockIcon(bool error) {
  return error ? AppIcons::material(QStringLiteral("lock_outline"), MaterialStyle::Round)
               : AppIcons::line(LineIcon::Lock);
}

// The "Forgot PIN?" question; closes with true when the user confirms.
QWidget* forgotPinQuestion() {
  // The card is built without a parent and returned to the caller. Both buttons use the card as
  // the connection's context, so the connections end with it.
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("forgotPinDialog"));
  card->setProperty("card", true);
  card->setMaximumWidth(420);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(ui::kGapSection, ui::kGapSection, ui::kGapSection, ui::kGapLarge);
  layout->setSpacing(ui::kGapMedium);
  auto* title = new QLabel(QStringLiteral("Forgot PIN?"), card);
  title->setTextFormat(Qt::PlainText);
  title->setProperty("role", QStringLiteral("title"));
  auto* text = new QLabel(
      QStringLiteral("You will be logged out and need to sign in again with your email and password."), card);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setProperty("tone", QStringLiteral("muted"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(ui::kGap);
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* signOut = new QPushButton(QStringLiteral("Sign Out"), card);
  signOut->setObjectName(QStringLiteral("signOutButton"));
  signOut->setProperty("variant", QStringLiteral("destructive"));
  QObject::connect(cancel, &QPushButton::clicked, card, [card] { BarrierDialog::close(card, false); });
  QObject::connect(signOut, &QPushButton::clicked, card, [card] { BarrierDialog::close(card, true); });
  buttons->addWidget(cancel);
  buttons->addWidget(signOut);
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addSpacing(ui::kGap);
  layout->addLayout(buttons);
  return card;
}

}  // namespace

// The order in this body matters: the widgets come first, then the starting colour and the hidden
// entrance state, and last the listener, the layout and the first `render()`, which touch nearly
// all of them.
PinLoginScreen::PinLoginScreen(state::ProviderContainer& container, std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent), m_container(container), m_onSuccess(std::move(onSuccess)),
      m_successPause(container.read(pinPauseProvider)) {
  setObjectName(QStringLiteral("pinLoginScreen"));
  const auto& colors = AppTheme::current().colors();

  m_content = new QWidget;
  m_entranceBox = pinpage::frame(this, m_content);

  // The header.
  m_header = new QWidget(m_content);
  auto* header = pinpage::headerColumn(m_header);
  m_badge = new PinBadge(lockIcon(false), colors.primary, PinBadge::Swap::CrossFade, kIconSwapDuration, m_header);
  m_title = new QLabel(QStringLiteral("Welcome Back!"), m_header);
  m_title->setObjectName(QStringLiteral("pinTitle"));
  m_title->setTextFormat(Qt::PlainText);
  m_title->setAlignment(Qt::AlignCenter);
  m_title->setFont(AppFonts::font(24, QFont::ExtraBold));
  m_email = new QLabel(m_header);
  m_email->setObjectName(QStringLiteral("pinEmail"));
  // A QLabel guesses the format by default. Plain text makes an address that contains markup
  // characters appear exactly as it is.
  m_email->setTextFormat(Qt::PlainText);
  m_email->setAlignment(Qt::AlignCenter);
  m_email->setProperty("tone", QStringLiteral("muted"));
  m_email->setFont(AppFonts::font(14));
  m_status = new QLabel(m_header);
  m_status->setObjectName(QStringLiteral("pinStatus"));
  m_status->setTextFormat(Qt::PlainText);
  m_status->setAlignment(Qt::AlignCenter);
  m_status->setFont(AppFonts::font(15, QFont::DemiBold));
  m_dots = new PinDots(PinDots::Style{}, m_header);
  header->addWidget(m_badge, 0, Qt::AlignHCenter);
  header->addSpacing(6);
  header->addWidget(m_title);
  header->addWidget(m_email);
  header->addWidget(m_status);
  header->addSpacing(ui::kGap);
  header->addWidget(m_dots);

  // The keypad, and the Windows Hello panel that can take its place.
  m_keypad = new PinKeypad(m_content);
  m_keypad->setObjectName(QStringLiteral("pinKeypad"));
  connect(m_keypad, &PinKeypad::digitPressed, this, &PinLoginScreen::onNumberPressed);
  connect(m_keypad, &PinKeypad::backspacePressed, this, &PinLoginScreen::onBackspace);

  m_helloPanel = new QWidget(m_content);
  // The panel starts hidden because `m_showPinPad` starts true: the PIN can be typed while
  // `initBiometrics()` is still finding out whether Hello is offered.
  m_helloPanel->setObjectName(QStringLiteral("helloPanel"));
  auto* panel = new QVBoxLayout(m_helloPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(ui::kGapMedium);
  m_helloState = new AnimatedSwitcher(
      AnimatedSwitcher::Transition{kHelloSwapDuration, QEasingCurve(QEasingCurve::Linear), {}, {}}, m_helloPanel);
  m_helloState->setMinimumHeight(72);
  m_usePinInstead = new QPushButton(QStringLiteral("Use PIN instead"), m_helloPanel);
  m_usePinInstead->setObjectName(QStringLiteral("usePinInsteadButton"));
  m_usePinInstead->setProperty("variant", QStringLiteral("text"));
  // Tab alone can focus this button, and the same goes for the page's other text buttons. A mouse
  // click therefore leaves the keyboard focus where it was, and typed digits keep reaching the
  // page.
  m_usePinInstead->setFocusPolicy(Qt::TabFocus);
  connect(m_usePinInstead, &QPushButton::clicked, this, &PinLoginScreen::usePinInstead);
  panel->addWidget(m_helloState);
  panel->addWidget(m_usePinInstead, 0, Qt::AlignHCenter);
  m_helloPanel->hide();

  // The forgot row.
  m_forgotRow = new QWidget(m_content);
  auto* forgot = new QHBoxLayout(m_forgotRow);
  forgot->setContentsMargins(0, 0, 0, 0);
  forgot->setSpacing(ui::kGapSmall);
  m_forgotButton = new QPushButton(QStringLiteral("Forgot PIN?"), m_forgotRow);
  m_forgotButton->setObjectName(QStringLiteral("forgotPinButton"));
  m_forgotButton->setProperty("variant", QStringLiteral("text"));
  m_forgotButton->setFocusPolicy(Qt::TabFocus);
  connect(m_forgotButton, &QPushButton::clicked, this,
          [this] { async::start(forgotPin(), QStringLiteral("Forgot PIN")); });
  m_useHelloButton = new QPushButton(QStringLiteral("Use Windows Hello"), m_forgotRow);
  m_useHelloButton->setObjectName(QStringLiteral("useHelloButton"));
  m_useHelloButton->setProperty("variant", QStringLiteral("text"));
  m_useHelloButton->setIcon(AppIcons::line(LineIcon::FingerScan).icon(colors.primary));
  m_useHelloButton->setFocusPolicy(Qt::TabFocus);
  connect(m_useHelloButton, &QPushButton::clicked, this, &PinLoginScreen::startBiometricUnlock);
  forgot->addStretch(1);
  forgot->addWidget(m_forgotButton);
  forgot->addWidget(m_useHelloButton);
  forgot->addStretch(1);

  // Set before the first `render()`, which compares its target colour with `m_statusTo`. The muted
  // colour matches the plain "Enter your PIN" state, so the page opens without a colour fade.
  m_statusTo = colors.mutedText;
  pinpage::setTextColor(m_status, m_statusTo);

  // Must follow the creation of the header, keypad and forgot row: the entrance effect looks up
  // the content's descendants once, here, and watches those it finds for changes.
  pinpage::hideForEntrance(m_entranceBox);

  m_sessionSubscription = m_container.listen(authStateProvider, [this](SessionNotifier&) { render(); });
  relayout();
  render();
}

PinLoginScreen::~PinLoginScreen() = default;

// Runs at every show. The focus is taken each time so that digits work at once, while the entrance
// and the biometric start-up run at the first show only.
void PinLoginScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
  if (m_started) return;
  m_started = true;
  pinpage::runEntrance(m_entranceBox);
  // After the first frame, as the page's own start-up.
  QTimer::singleShot(0, this, [this] { async::start(initBiometrics(), QStringLiteral("Biometric start-up")); });
}

void PinLoginScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Rebuilds the arrangement for the current size. `m_laidOutSize` is empty at first, so the
// constructor's call always goes through; later calls with an unchanged size return early.
void PinLoginScreen::relayout() {
  if (m_laidOutSize == size()) return;
  m_laidOutSize = size();
  m_metrics = PinMetrics::forWindow(size(), pinpage::kMaxLandscapeWidth, pinpage::kMaxPortraitWidth);
  pinpage::applyMetrics(m_metrics, m_content, m_badge, m_dots, m_keypad);
  const int gap = m_metrics.gap;

  // A widget holds one layout at a time and refuses a second, so the old one has to go first.
  // Deleting it removes its nested layouts but leaves the widgets, which are children of
  // `m_content`, alive for the new one.
  delete m_content->layout();
  if (!m_metrics.landscape) {
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addSpacing(2 * gap);
    // Keypad and Hello panel sit next to each other in the layout, yet `render()` shows one of
    // them at a time and a hidden widget takes no room, so they share one place. With a gap of 12,
    // that place starts 24 px below the header and ends 12 px above the forgot row.
    column->addWidget(m_keypad, 0, Qt::AlignHCenter);
    column->addWidget(m_helloPanel);
    column->addSpacing(gap);
    column->addWidget(m_forgotRow);
  } else {
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addStretch(1);
    left->addWidget(m_header);
    left->addSpacing(gap);
    left->addWidget(m_forgotRow);
    left->addStretch(1);
    // Only the left side has a stretch factor, so it takes the spare width and the keypad side
    // keeps the width it needs.
    row->addLayout(left, 1);
    row->addSpacing(2 * gap);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addStretch(1);
    right->addWidget(m_keypad, 0, Qt::AlignHCenter);
    right->addWidget(m_helloPanel);
    right->addStretch(1);
    row->addLayout(right);
  }
}

// Safe to repeat at any time: it reads the flags, the entered digits and the session, and changes
// no input state itself. When Hello is offered, either the panel or the "Use Windows Hello" button
// is visible, never both; when it is not, neither is.
void PinLoginScreen::render() {
  const auto& colors = AppTheme::current().colors();
  const QColor accent = m_hasError ? colors.error : colors.primary;
  m_badge->setAccent(accent);
  m_badge->setIcon(lockIcon(m_hasError));

  const auto& user = m_container.read(authStateProvider).state().user;
  m_email->setText(user ? user->email : QString());
  m_email->setVisible(user.has_value());

  const bool panel = helloOffered() && !m_showPinPad;
  QString status = QStringLiteral("Enter your PIN");
  QColor statusColor = colors.mutedText;
  if (panel) {
    status = QStringLiteral("Use Windows Hello to unlock");
  } else if (m_hasError) {
    status = QStringLiteral("Wrong PIN \u2014 try again");
    statusColor = colors.error;
  }
  m_status->setText(status);
  // The fade starts only when the target changes. After a wrong PIN the first new digit clears the
  // error and starts a 200 ms fade from the error colour to the muted one; the second digit finds
  // the same target and lets that fade run on.
  if (statusColor != m_statusTo) {
    m_statusFrom = m_statusTo;
    m_statusTo = statusColor;
    stopTween(m_statusColor);
    m_statusColor = tween(this, 0.0, 1.0, kStatusDuration, QEasingCurve(QEasingCurve::Linear), [this](qreal t) {
      pinpage::setTextColor(m_status, AppColors::mix(m_statusFrom, m_statusTo, t));
    });
  }

  m_dots->setVisible(m_showPinPad);
  m_dots->setAccent(accent);
  m_dots->setFilled(static_cast<int>(m_enteredPin.size()));

  m_keypad->setVisible(!panel);
  m_helloPanel->setVisible(panel);
  if (panel) {
    // The builder reads the busy flag when it is called, so what it builds matches the state at
    // that moment.
    m_helloState->show(m_biometricBusy ? QStringLiteral("busy") : QStringLiteral("idle"),
                       [this] { return buildHelloState(m_biometricBusy); });
  }
  m_usePinInstead->setEnabled(!m_biometricBusy);
  m_useHelloButton->setVisible(helloOffered() && m_showPinPad);
}

// Makes a fresh, parentless widget for the switcher at each call. No member points at the button
// or the spinner, so nothing dangles when the switcher drops an old state.
QWidget* PinLoginScreen::buildHelloState(bool busy) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(ui::kGapMedium);
  layout->addStretch(1);
  if (busy) {
    auto* spinner = new BusyIndicator(32, {}, 3.0, box);
    auto* waiting = new QLabel(QStringLiteral("Waiting for Windows Hello\u2026"), box);
    waiting->setObjectName(QStringLiteral("helloWaiting"));
    waiting->setTextFormat(Qt::PlainText);
    waiting->setAlignment(Qt::AlignCenter);
    waiting->setProperty("tone", QStringLiteral("muted"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(waiting);
  } else {
    auto* unlock = new QPushButton(QStringLiteral("Unlock with Windows Hello"), box);
    unlock->setObjectName(QStringLiteral("unlockWithHelloButton"));
    unlock->setProperty("variant", QStringLiteral("primary"));
    unlock->setIcon(AppIcons::line(LineIcon::FingerScan).icon(AppTheme::current().colors().onPrimary));
    unlock->setIconSize(QSize(22, 22));
    unlock->setMinimumHeight(52);
    unlock->setFocusPolicy(Qt::TabFocus);
    connect(unlock, &QPushButton::clicked, this, &PinLoginScreen::startBiometricUnlock);
    layout->addWidget(unlock);
  }
  layout->addStretch(1);
  return box;
}

void PinLoginScreen::keyPressEvent(QKeyEvent* event) {
  // With the panel up the keys are not ours.
  if (!m_showPinPad) {
    event->ignore();
    return;
  }
  // Typed keys go through the same two handlers as the on-screen keypad, so both obey the same
  // guards.
  pinpage::routeKey(event, [this](int digit) { onNumberPressed(digit); }, [this] { onBackspace(); });
}

void PinLoginScreen::onNumberPressed(int digit) {
  // Digits are refused while the pad is hidden, during a check and once the PIN is full. The
  // entered text thus never grows beyond `PinDots::kLength`.
  if (!m_showPinPad || m_checking || m_enteredPin.size() >= PinDots::kLength) return;
  m_enteredPin.append(QString::number(digit));
  m_hasError = false;
  render();
  // Comes after `render()`, so the last dot is already filled when the check starts. A QCoro task
  // runs at once up to its first wait, so `m_checking` is set before another key can arrive.
  if (m_enteredPin.size() == PinDots::kLength) {
    async::start(validatePin(), QStringLiteral("PIN check"));
  }
}

void PinLoginScreen::onBackspace() {
  // During a check the PIN is full but not empty, so `m_checking` is what keeps Backspace from
  // changing it before the answer.
  if (!m_showPinPad || m_checking || m_enteredPin.isEmpty()) return;
  m_enteredPin.chop(1);
  m_hasError = false;
  render();
}

QCoro::Task<void> PinLoginScreen::validatePin() {
  QPointer<PinLoginScreen> self(this);
  m_checking = true;
  bool correct = false;
  try {
    // If this throws, `correct` stays false: the failure is logged and the page takes the same
    // path as for a wrong PIN, so an error never unlocks.
    correct = co_await m_pinService.validatePin(m_enteredPin);
  } catch (const std::exception&) {
    async::logFailure(QStringLiteral("PIN check failed: "), std::current_exception());
  }
  // The page may have been deleted during the wait. `self` is then null, and no member may be
  // touched.
  if (!AppNavigator::isShown(self)) co_return;
  if (correct) {
    // The four filled dots stay up for a moment before the page goes.
    co_await QCoro::sleepFor(m_successPause);
    if (!AppNavigator::isShown(self)) co_return;
    succeed();
    co_return;
  }
  // All three are reset before `render()`: the dots empty, the error look appears, and the next
  // digit is accepted again.
  m_enteredPin.clear();
  m_hasError = true;
  m_checking = false;
  render();
  m_dots->shake();
  // The newest answer replaces an older bar instead of queueing behind it.
  SnackBar::hideCurrent(this);
  SnackBar::show(this, kWrongPin, SnackKind::Failure, SnackBar::kDefaultDuration, /*floating=*/true);
}

void PinLoginScreen::succeed() {
  // A Hello check can be started while a PIN check is running, so both may succeed. Whichever
  // arrives second returns here and the callback is not run again.
  if (m_succeeded) return;
  m_succeeded = true;
  m_checking = true;
  // Kept last, with the flags already set, because the callback may take the page away.
  if (m_onSuccess) m_onSuccess();
}

// Works out whether Hello may be used. A stored preference, if there is one, wins over the value
// in the settings state. The pad gives way only when both conditions hold: lock on but Hello
// unavailable keeps the pad, and so does Hello available with the lock off.
QCoro::Task<void> PinLoginScreen::initBiometrics() {
  QPointer<PinLoginScreen> self(this);
  bool lock = m_container.read(settingsProvider).state().biometricLock;
  {
    auto settings = prefs::open();
    if (settings->contains(kBiometricLockKey)) lock = settings->value(kBiometricLockKey).toBool();
  }
  BiometricService* biometrics = m_container.read(biometricServiceProvider);
  const bool available = biometrics ? co_await biometrics->isAvailable() : false;
  if (!AppNavigator::isShown(self)) co_return;
  m_biometricLockEnabled = lock;
  m_biometricAvailable = available;
  m_showPinPad = !(lock && available);
  render();
  // With Hello offered the system check starts by itself, without waiting for a click.
  if (lock && available) co_await tryBiometricUnlock();
}

void PinLoginScreen::startBiometricUnlock() { async::start(tryBiometricUnlock(), QStringLiteral("Biometric unlock")); }

QCoro::Task<void> PinLoginScreen::tryBiometricUnlock() {
  // Covers the automatic start and both buttons: one Hello check at a time, and none after a
  // success.
  if (m_biometricBusy || m_succeeded) co_return;
  QPointer<PinLoginScreen> self(this);
  m_biometricBusy = true;
  render();
  BiometricService* biometrics = m_container.read(biometricServiceProvider);
  const bool verified = biometrics ? co_await biometrics->authenticate() : false;
  if (!AppNavigator::isShown(self)) {
    // The page is alive but no longer shown. Clearing the flag lets a later attempt start; left
    // set, it would block every one at the guard above.
    if (self) m_biometricBusy = false;
    co_return;
  }
  if (verified) succeed();
  // Asked again because `succeed()` may just have closed the page. If it is still shown, the busy
  // state has to end.
  if (!AppNavigator::isShown(self)) co_return;
  m_biometricBusy = false;
  render();
}

void PinLoginScreen::usePinInstead() {
  if (m_biometricBusy) return;
  m_showPinPad = true;
  render();
  // The clicked button has just been hidden with its panel, so the page takes the keyboard back
  // for typing digits.
  setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> PinLoginScreen::forgotPin() {
  QPointer<PinLoginScreen> self(this);
  const QVariant answer = co_await showBarrierDialog(this, forgotPinQuestion(), /*barrierDismissible=*/true);
  // An answer without a value converts to false, so it counts as Cancel.
  if (!AppNavigator::isShown(self) || !answer.toBool()) co_return;
  // Taken while the page is known to exist. It may be gone after the next wait, and the sign-out
  // must still be able to reach the container.
  state::ProviderContainer* container = &m_container;
  try {
    // A local service rather than `m_pinService`, which would be destroyed with the page in the
    // middle of the wait.
    PinService pins;
    co_await pins.clearPin();
  } catch (const std::exception&) {
    // The PIN is still there: signing out now would leave it for the next user.
    async::logFailure(QStringLiteral("Clearing the PIN failed: "), std::current_exception());
    if (AppNavigator::isShown(self)) {
      SnackBar::show(this, QStringLiteral("Something went wrong. Please try again."), SnackKind::Failure,
                     SnackBar::kDefaultDuration, true);
    }
    co_return;
  }
  try {
    // Runs whether or not the page is still shown: with the PIN already cleared, the sign-out has
    // to follow.
    co_await container->read(authProvider).signOut();
  } catch (const std::exception&) {
    async::logFailure(QStringLiteral("Sign-out failed: "), std::current_exception());
  }
}
