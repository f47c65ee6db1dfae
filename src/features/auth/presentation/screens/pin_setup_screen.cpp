/*
 * Builds the two-phase PIN page and runs it from the first digit to the stored PIN. Keypad signals
 * and key presses end in the same two handlers, which edit the entry of the current phase and call
 * render() to bring badge, texts, dots and keypad in line with the fields. The last digit of the
 * confirmation starts a coroutine that compares the entries, stores the PIN and then calls the
 * completion callback. The state is two strings and two flags, so a change to them must be
 * followed by render().
 */
#include "features/auth/presentation/screens/pin_setup_screen.h"

#include "core/services/pin_service.h"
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
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QCoroTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr std::chrono::milliseconds kBadgeSwapDuration{300};
constexpr std::chrono::milliseconds kTextSwapDuration{350};

const QString kMismatch = QStringLiteral("PINs do not match. Please try again.");
const QString kSaveFailed = QStringLiteral("Something went wrong. Please try again.");

// An elastic curve overshoots its end value and swings back before it settles. The 280 ms run uses
// it; the 160 ms run is linear and has no overshoot.
PinDots::Style setupDotStyle() {
  QEasingCurve elastic(QEasingCurve::OutElastic);
  elastic.setAmplitude(1.0);
  elastic.setPeriod(0.4);
  return PinDots::Style{std::chrono::milliseconds(280), elastic, std::chrono::milliseconds(160),
                        QEasingCurve(QEasingCurve::Linear)};
}

Glyph phaseIcon(bool confirming) { return AppIcons::line(confirming ? LineIcon::ShieldTick : LineIcon::Lock); }

}  // namespace

// The widgets are built once here and only rearranged later by relayout(). The pause is read from
// the container once, so a later change of the provider does not reach a page already made.
PinSetupScreen::PinSetupScreen(state::ProviderContainer& container, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), m_container(container), m_onComplete(std::move(onComplete)),
      m_savePause(container.read(pinPauseProvider)) {
  setObjectName(QStringLiteral("pinSetupScreen"));
  const auto& colors = AppTheme::current().colors();

  m_content = new QWidget;
  m_entranceBox = pinpage::frame(this, m_content);

  m_header = new QWidget(m_content);
  auto* header = pinpage::headerColumn(m_header);
  // Starts with the icon of the first phase, so the render() at the end of the constructor sets an
  // equal icon and starts no swap.
  m_badge = new PinBadge(phaseIcon(false), colors.primary, PinBadge::Swap::ScaleFade, kBadgeSwapDuration, m_header);
  m_texts = new AnimatedSwitcher(AnimatedSwitcher::Transition{kTextSwapDuration, QEasingCurve(QEasingCurve::Linear),
                                                               Motion::easeOut(), QPointF(0.25, 0)},
                                 m_header);
  m_texts->setObjectName(QStringLiteral("pinPhaseTexts"));
  m_dots = new PinDots(setupDotStyle(), m_header);
  header->addWidget(m_badge, 0, Qt::AlignHCenter);
  header->addSpacing(6);
  header->addWidget(m_texts);
  header->addSpacing(ui::kGap);
  header->addWidget(m_dots);

  m_padArea = new QWidget(m_content);
  auto* pad = new QGridLayout(m_padArea);
  pad->setContentsMargins(0, 0, 0, 0);
  m_keypad = new PinKeypad(m_padArea);
  m_keypad->setObjectName(QStringLiteral("pinKeypad"));
  m_spinner = new BusyIndicator(40, {}, 3.5, m_padArea);
  m_spinner->setObjectName(QStringLiteral("pinSaving"));
  m_spinner->hide();
  // Both sit in the same cell, and render() shows one of them at a time.
  pad->addWidget(m_keypad, 0, 0, Qt::AlignCenter);
  pad->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
  connect(m_keypad, &PinKeypad::digitPressed, this, &PinSetupScreen::onNumberPressed);
  connect(m_keypad, &PinKeypad::backspacePressed, this, &PinSetupScreen::onBackspace);

  pinpage::hideForEntrance(m_entranceBox);
  relayout();
  render();
}

PinSetupScreen::~PinSetupScreen() = default;

void PinSetupScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
  // Only the first show plays the entrance. Focus is requested on every show, so that typed keys
  // reach keyPressEvent().
  if (m_started) return;
  m_started = true;
  pinpage::runEntrance(m_entranceBox);
}

void PinSetupScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void PinSetupScreen::relayout() {
  // m_laidOutSize is empty until the first call, so the constructor's call always lays out. After
  // that an unchanged size keeps the existing layout.
  if (m_laidOutSize == size()) return;
  m_laidOutSize = size();
  m_metrics = PinMetrics::forWindow(size(), pinpage::kMaxLandscapeWidth, pinpage::kMaxPortraitWidth);
  pinpage::applyMetrics(m_metrics, m_content, m_badge, m_dots, m_keypad);
  // The spinner takes the keypad's place without moving the header.
  m_padArea->setFixedSize(m_keypad->sizeHint());
  const int gap = m_metrics.gap;

  // A widget holds one layout at a time, so the old one must go before the next is installed.
  // Deleting it leaves m_header and m_padArea alive, as they belong to m_content.
  delete m_content->layout();
  QBoxLayout* box = m_metrics.landscape ? static_cast<QBoxLayout*>(new QHBoxLayout(m_content))
                                        : static_cast<QBoxLayout*>(new QVBoxLayout(m_content));
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // In landscape the header takes the leftover width beside the pad; in portrait it has no stretch
  // and fills the width above it.
  box->addWidget(m_header, m_metrics.landscape ? 1 : 0, m_metrics.landscape ? Qt::AlignVCenter : Qt::Alignment());
  box->addSpacing(2 * gap);
  box->addWidget(m_padArea, 0, Qt::AlignCenter);
}

// Returns a new widget without a parent, so whoever calls this must take it over.
QWidget* PinSetupScreen::buildPhaseTexts(bool confirming) const {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* title = new QLabel(confirming ? QStringLiteral("Confirm Your PIN") : QStringLiteral("Create a PIN"), box);
  title->setObjectName(QStringLiteral("pinTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);  // a narrow window may still need two lines
  title->setFont(AppFonts::font(24, QFont::ExtraBold));
  auto* line = new QLabel(confirming ? QStringLiteral("Re-enter your 4-digit PIN to confirm")
                                     : QStringLiteral("Enter a 4-digit PIN for quick access"),
                          box);
  line->setObjectName(QStringLiteral("pinSubtitle"));
  line->setTextFormat(Qt::PlainText);
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  line->setProperty("tone", QStringLiteral("muted"));
  line->setFont(AppFonts::font(15));
  layout->addWidget(title);
  layout->addWidget(line);
  return box;
}

void PinSetupScreen::render() {
  m_badge->setIcon(phaseIcon(m_isConfirming));
  m_texts->show(m_isConfirming ? QStringLiteral("confirm") : QStringLiteral("create"),
                [this] { return buildPhaseTexts(m_isConfirming); });
  // The dots count the entry of the current phase, not both entries together.
  m_dots->setFilled(static_cast<int>((m_isConfirming ? m_confirmPin : m_enteredPin).size()));
  m_keypad->setVisible(!m_isSaving);
  m_spinner->setVisible(m_isSaving);
}

void PinSetupScreen::keyPressEvent(QKeyEvent* event) {
  pinpage::routeKey(event, [this](int digit) { onNumberPressed(digit); }, [this] { onBackspace(); });
}

void PinSetupScreen::onNumberPressed(int digit) {
  // While the PIN is stored nothing may start a second save.
  if (m_isSaving) return;
  const QString d = QString::number(digit);
  if (m_isConfirming) {
    if (m_confirmPin.size() >= PinDots::kLength) return;
    m_confirmPin.append(d);
    // Drawn before the check starts, so the last dot is set filled before the entries are
    // compared.
    render();
    if (m_confirmPin.size() == PinDots::kLength) {
      async::start(validateAndSavePin(), QStringLiteral("Saving the PIN"));
    }
    return;
  }
  if (m_enteredPin.size() >= PinDots::kLength) return;
  m_enteredPin.append(d);
  // The phase flips before render(), so after 1, 2, 3, 4 the page goes straight to the confirm
  // texts with no dot filled, since m_confirmPin is still empty.
  if (m_enteredPin.size() == PinDots::kLength) m_isConfirming = true;
  render();
}

void PinSetupScreen::onBackspace() {
  if (m_isSaving) return;
  // Only the current phase's entry is edited: with an empty confirmation, backspace does nothing
  // and does not lead back to the first entry.
  QString& entry = m_isConfirming ? m_confirmPin : m_enteredPin;
  if (entry.isEmpty()) return;
  entry.chop(1);
  render();
}

QCoro::Task<void> PinSetupScreen::validateAndSavePin() {
  // Turns null if the page is destroyed while the coroutine is suspended, so it is checked after a
  // wait before any member is touched.
  QPointer<PinSetupScreen> self(this);
  // After 1234 and then 1243 both entries are dropped and the user starts over from the first
  // phase.
  if (m_enteredPin != m_confirmPin) {
    m_enteredPin.clear();
    m_confirmPin.clear();
    m_isConfirming = false;
    render();
    m_dots->shake();
    SnackBar::hideCurrent(this);
    SnackBar::show(this, kMismatch, SnackKind::Failure, SnackBar::kDefaultDuration, /*floating=*/true);
    co_return;
  }
  // Set before the first co_await, so digits and backspaces that arrive during the save are
  // ignored.
  m_isSaving = true;
  render();
  // The copy lives in the coroutine's frame and stays valid even if the page and its m_enteredPin
  // go away during the save.
  const QString pin = m_enteredPin;
  try {
    PinService pins;
    co_await pins.setPin(pin);
  } catch (const std::exception&) {
    async::logFailure(QStringLiteral("Storing the PIN failed: "), std::current_exception());
    if (!AppNavigator::isShown(self)) co_return;
    // Nothing was stored: say so and start again rather than spin for ever.
    m_enteredPin.clear();
    m_confirmPin.clear();
    m_isConfirming = false;
    m_isSaving = false;
    render();
    SnackBar::show(this, kSaveFailed, SnackKind::Failure, SnackBar::kDefaultDuration, /*floating=*/true);
    co_return;
  }
  // m_isSaving stays true through the pause and afterwards, so the spinner remains and no input
  // can start a second save or a second callback.
  co_await QCoro::sleepFor(m_savePause);
  if (!AppNavigator::isShown(self)) co_return;
  if (m_onComplete) m_onComplete();
}
