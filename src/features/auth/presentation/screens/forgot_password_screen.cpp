/*
 * Lays out the password reset page and runs its one request. The button and the Enter key both
 * start sendResetLink, which checks the address, waits for the auth notifier's answer and, if it
 * was accepted, shows a confirmation and closes the page. Two subscriptions to the shared auth
 * state work alongside: one switches the button between label and spinner through render, the
 * other shows refusals. The widgets must exist before the subscriptions are made, because render
 * uses them.
 */
#include "features/auth/presentation/screens/forgot_password_screen.h"

#include "core/providers/auth_provider.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/auth/presentation/screens/auth_page.h"
#include "features/auth/presentation/widgets/auth_text_field.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 400;
constexpr int kIconSize = 80;

const QString kInvalidAddress = QStringLiteral("Please enter a valid email address");

}  // namespace

ForgotPasswordScreen::ForgotPasswordScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("forgotPasswordScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The app bar.
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setProperty("surface", true);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(ui::kGap, ui::kGap, ui::kGapLarge, ui::kGap);
  barLayout->setSpacing(ui::kGap);
  auto* back = ui::iconButton(AppIcons::material(QStringLiteral("arrow_back")), QStringLiteral("Back"),
                              QStringLiteral("backButton"), 24, bar);
  connect(back, &QToolButton::clicked, this, &ForgotPasswordScreen::close);
  auto* title = new QLabel(QStringLiteral("Reset Password"), bar);
  title->setObjectName(QStringLiteral("appBarTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setProperty("role", QStringLiteral("title"));
  barLayout->addWidget(back);
  barLayout->addWidget(title, 1);
  outer->addWidget(bar);

  const auto [scroll, column, layout] = authpage::scrollingColumn(this, kColumnWidth);
  outer->addWidget(scroll, 1);

  auto* icon = new QLabel(column);
  icon->setObjectName(QStringLiteral("resetIcon"));
  icon->setAlignment(Qt::AlignCenter);
  // The icon is a character in an icon font, so the font and the text must come from the same
  // glyph.
  const Glyph glyph = AppIcons::line(LineIcon::LockCircle);
  icon->setTextFormat(Qt::PlainText);
  icon->setFont(glyph.font(kIconSize));
  icon->setText(glyph.text());
  icon->setProperty("tone", QStringLiteral("primary"));
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  layout->addSpacing(ui::kGapSection);

  auto* heading = new QLabel(QStringLiteral("Forgot Password?"), column);
  heading->setTextFormat(Qt::PlainText);
  heading->setAlignment(Qt::AlignCenter);
  heading->setFont(AppFonts::font(24, QFont::Bold));
  layout->addWidget(heading);
  layout->addSpacing(ui::kGap);
  auto* explanation =
      new QLabel(QStringLiteral("Enter your email address to receive a password reset link."), column);
  explanation->setTextFormat(Qt::PlainText);
  explanation->setAlignment(Qt::AlignCenter);
  explanation->setWordWrap(true);
  explanation->setProperty("tone", QStringLiteral("muted"));
  explanation->setFont(AppFonts::font(15));
  layout->addWidget(explanation);
  layout->addSpacing(ui::kGapPage);

  auto* emailField = new AuthTextField(QStringLiteral("Email Address"), AppIcons::line(LineIcon::Sms),
                                       QStringLiteral("resetEmailField"), column);
  m_email = emailField->edit();
  // These are hints for input methods and check nothing; sendResetLink still has to test the text.
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  layout->addWidget(emailField);
  layout->addSpacing(ui::kGapSection);

  m_sendButton =
      authpage::busyButton(QStringLiteral("Send Reset Link"), QStringLiteral("sendResetLinkButton"), m_spinner, column);
  layout->addWidget(m_sendButton);
  // Weighs 2 against the stretch of 1 that scrollingColumn put on top: of 300 px to spare, 100 go
  // above the content and 200 below.
  layout->addStretch(2);

  const auto start = [this] { async::start(sendResetLink(), QStringLiteral("Password reset")); };
  connect(m_sendButton, &QPushButton::clicked, this, start);
  connect(m_email, &QLineEdit::returnPressed, this, start);
  m_email->setFocus(Qt::OtherFocusReason);

  // The loading flag belongs to the shared auth state, so a request started on another page
  // disables this button as well.
  m_authSubscription = m_container.listen(authProvider, [this](AuthNotifier&) { render(); });
  m_errorSubscription = authpage::showAuthErrors(this, m_container, /*floating=*/false);
}

// The subscriptions are members and end before the QWidget base deletes the child widgets, so
// render is not called on a deleted button.
ForgotPasswordScreen::~ForgotPasswordScreen() = default;

void ForgotPasswordScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show moves the focus; on later ones it stays where the user left it.
  if (m_focused) return;
  m_focused = true;
  m_email->setFocus(Qt::OtherFocusReason);
}

void ForgotPasswordScreen::render() {
  authpage::showBusy(m_sendButton, m_spinner, m_container.read(authProvider).state().isLoading,
                     QStringLiteral("Send Reset Link"));
}

// Hides QWidget::close: this one takes the page off the navigator, and does nothing when there is
// none. The back arrow and a successful request both end here.
void ForgotPasswordScreen::close() {
  if (auto* navigator = AppNavigator::of(this)) navigator->popPage(this);
}

QCoro::Task<void> ForgotPasswordScreen::sendResetLink() {
  const QString email = m_email->text().trimmed();
  // "  ana@shop  " is trimmed and passes, "ana" is refused. A refused address ends here, before
  // any request, so the button never turns busy.
  if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
    SnackBar::show(this, kInvalidAddress, SnackKind::Failure);
    co_return;
  }
  // The page may be deleted while the request runs, and the coroutine goes on without it. After
  // the await, members may be touched only once isShown(self) has passed; the address is a local
  // copy and does not depend on the field.
  QPointer<ForgotPasswordScreen> self(this);
  AuthNotifier* auth = &m_container.read(authProvider);
  // A failure ends here and reaches the log through async::start.
  const bool accepted = co_await auth->resetPassword(email);
  // Closed, or closing: the answer is no longer this page's to show.
  if (!AppNavigator::isShown(self)) co_return;
  // A refusal arrives through the error display; the page stays open.
  if (!accepted) co_return;
  // The bar belongs to the window, so it stays up over the sign-in page.
  SnackBar::show(this, QStringLiteral("Reset link sent to ") + email, SnackKind::Success);
  // Comes last, because the snack bar above is requested through this page.
  close();
}
