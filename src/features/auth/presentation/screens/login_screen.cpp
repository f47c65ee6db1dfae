#include "features/auth/presentation/screens/login_screen.h"

#include "core/providers/auth_provider.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/auth_page.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/widgets/auth_logo.h"
#include "features/auth/presentation/widgets/auth_text_field.h"
#include "features/auth/presentation/widgets/entrance_curtain.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kEntranceDuration{1100};
constexpr int kColumnWidth = 400;
constexpr int kLogoSize = 64;
constexpr int kLogoCircle = 112;

const QString kBothRequired = QStringLiteral("Please enter both email and password");

// The page is there from the window's first frame: each piece starts faint, smaller or a
// little below its place, and comes into it in turn. From nothing, the first frame the
// user sees would be an empty window. The pieces move as pictures on a curtain
// (EntranceCurtain), so no frame renders the live page again through an effect.
constexpr qreal kStartOpacity = 0.35;
constexpr qreal kStartLogoScale = 0.6;

// The part of a stage's interval of the whole run that has passed, 0 to 1.
qreal interval(qreal t, qreal begin, qreal end) { return std::clamp((t - begin) / (end - begin), 0.0, 1.0); }

// A stage's value `progress` of the way from `start` to 1.
qreal from(qreal start, qreal progress) { return start + (1.0 - start) * progress; }

}  // namespace

LoginScreen::LoginScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("loginScreen"));
  setAttribute(Qt::WA_StyledBackground, true);

  const auto [scroll, column, layout] = authpage::scrollingColumn(this, kColumnWidth);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // 1. The logo.
  m_logo = new AuthLogo(kLogoSize, /*onCircle=*/true, kLogoCircle, column);
  layout->addWidget(m_logo, 0, Qt::AlignHCenter);
  layout->addSpacing(28);

  // 2. The title block.
  auto* title = new QWidget;
  auto* titleLayout = new QVBoxLayout(title);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(ui::kGap);
  auto* welcome = new QLabel(QStringLiteral("Welcome Back!"), title);
  welcome->setObjectName(QStringLiteral("welcomeTitle"));
  welcome->setTextFormat(Qt::PlainText);
  welcome->setAlignment(Qt::AlignCenter);
  welcome->setFont(AppFonts::font(30, QFont::ExtraBold));
  auto* subtitle = new QLabel(QStringLiteral("Sign in to Varnok POS"), title);
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setProperty("tone", QStringLiteral("muted"));
  subtitle->setFont(AppFonts::font(15));
  titleLayout->addWidget(welcome);
  titleLayout->addWidget(subtitle);
  layout->addWidget(title);
  layout->addSpacing(36);

  // 3. The form.
  auto* form = new QWidget;
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(ui::kGapLarge);
  auto* emailField = new AuthTextField(QStringLiteral("Email Address"), AppIcons::line(LineIcon::Sms),
                                       QStringLiteral("emailField"), form);
  m_email = emailField->edit();
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  auto* passwordField = new AuthTextField(QStringLiteral("Password"), AppIcons::line(LineIcon::Lock),
                                          QStringLiteral("passwordField"), form);
  m_password = passwordField->edit();
  m_password->setEchoMode(QLineEdit::Password);
  m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                  Qt::ImhNoAutoUppercase);
  m_visibilityToggle = m_password->addAction(AppIcons::line(LineIcon::Eye).icon(), QLineEdit::TrailingPosition);
  m_visibilityToggle->setObjectName(QStringLiteral("passwordVisibilityToggle"));
  m_visibilityToggle->setToolTip(QStringLiteral("Show password"));
  connect(m_visibilityToggle, &QAction::triggered, this, &LoginScreen::togglePasswordVisibility);
  auto* forgot = new QPushButton(QStringLiteral("Forgot Password?"), form);
  forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
  forgot->setProperty("variant", QStringLiteral("text"));
  forgot->setCursor(Qt::PointingHandCursor);
  connect(forgot, &QPushButton::clicked, this, &LoginScreen::openResetPage);
  formLayout->addWidget(emailField);
  formLayout->addWidget(passwordField);
  formLayout->addSpacing(-8);
  formLayout->addWidget(forgot, 0, Qt::AlignRight);
  layout->addWidget(form);
  layout->addSpacing(ui::kGapXLarge);

  // 4. The sign-in button.
  m_signInButton = authpage::busyButton(QStringLiteral("Sign In"), QStringLiteral("signInButton"), m_spinner);
  connect(m_signInButton, &QPushButton::clicked, this, &LoginScreen::signIn);
  layout->addWidget(m_signInButton);
  layout->addStretch(1);

  // Made after the pieces, so it lies over them while they come in.
  m_entrance = new EntranceCurtain(column);
  m_titlePiece = m_entrance->addPiece(title);
  m_formPiece = m_entrance->addPiece(form);
  m_buttonPiece = m_entrance->addPiece(m_signInButton);

  connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(Qt::TabFocusReason); });
  connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::signIn);
  setTabOrder(m_email, m_password);
  m_email->setFocus(Qt::OtherFocusReason);

  applyEntrance(0.0);

  m_authSubscription = m_container.listen(authProvider, [this](AuthNotifier&) { render(); });
  m_errorSubscription = authpage::showAuthErrors(this, m_container, /*floating=*/true);
}

LoginScreen::~LoginScreen() = default;

Route LoginScreen::resetPageRoute() {
  Route route;
  route.transition = Route::Transition::Fade;
  route.forwardDuration = std::chrono::milliseconds(300);
  route.reverseDuration = std::chrono::milliseconds(250);
  route.fadeCurve = Motion::easeInOut();
  return route;
}

void LoginScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Whenever the page comes into view (at start, after a sign-out, back from the reset
  // page) typing goes to the e-mail field; a window merely restored keeps its focus.
  if (!event->spontaneous() && AppNavigator::isShown(this)) m_email->setFocus(Qt::OtherFocusReason);
  if (m_entranceStarted) return;
  m_entranceStarted = true;
  tween(this, 0.0, 1.0, kEntranceDuration, QEasingCurve(QEasingCurve::Linear), [this](qreal t) { applyEntrance(t); });
}

void LoginScreen::applyEntrance(qreal t) {
  static const QEasingCurve back(QEasingCurve::OutBack);
  const QEasingCurve out = Motion::easeOut();
  const qreal logo = back.valueForProgress(interval(t, 0.0, 0.5));
  m_logo->setPresence(from(kStartLogoScale, logo), from(kStartOpacity, logo));
  const qreal title = out.valueForProgress(interval(t, 0.2, 0.65));
  m_entrance->setPresence(m_titlePiece, QPointF(0, 0.35 * (1.0 - title)), from(kStartOpacity, title));
  const qreal form = out.valueForProgress(interval(t, 0.4, 0.85));
  m_entrance->setPresence(m_formPiece, QPointF(0, 0.25 * (1.0 - form)), from(kStartOpacity, form));
  const qreal button = out.valueForProgress(interval(t, 0.6, 1.0));
  m_entrance->setPresence(m_buttonPiece, QPointF(0, 0.2 * (1.0 - button)), from(kStartOpacity, button));
}

void LoginScreen::render() {
  authpage::showBusy(m_signInButton, m_spinner, m_container.read(authProvider).state().isLoading,
                     QStringLiteral("Sign In"));
}

void LoginScreen::togglePasswordVisibility() {
  m_obscurePassword = !m_obscurePassword;
  m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
  m_visibilityToggle->setIcon(AppIcons::line(m_obscurePassword ? LineIcon::Eye : LineIcon::EyeSlash).icon());
  m_visibilityToggle->setToolTip(m_obscurePassword ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

void LoginScreen::signIn() {
  auto& auth = m_container.read(authProvider);
  // Enter in the password field reaches here even while the button is disabled; one
  // sign-in at a time is enough.
  if (auth.state().isLoading) return;
  const QString email = m_email->text().trimmed();
  const QString password = m_password->text().trimmed();
  if (email.isEmpty() || password.isEmpty()) {
    SnackBar::show(this, kBothRequired, SnackKind::Failure, SnackBar::kDefaultDuration, /*floating=*/true);
    return;
  }
  // Not awaited: success shows in the gate, failure through the error display.
  async::start(auth.signIn(email, password), QStringLiteral("Sign-in"));
}

void LoginScreen::openResetPage() {
  auto* navigator = AppNavigator::of(this);
  if (!navigator) return;
  async::start(navigator->push(new ForgotPasswordScreen(m_container), resetPageRoute()),
               QStringLiteral("Opening the reset page"));
}
