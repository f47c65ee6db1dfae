/*
 * Puts an avatar and a chevron in one button and keeps their clicks apart: the avatar's callback
 * raises profileRequested, the rest is the button's own click. The hover shape takes its colour
 * from the theme at each paint. The chevron is a stored pixmap, so the owner must call
 * refreshChevron() when the theme changes.
 */
#include "features/shell/presentation/widgets/account_button.h"

#include "core/theme/app_icons.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/user_avatar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace shell {

namespace {
const QString kAccount = QStringLiteral("Account");
constexpr char32_t kChevronDown = LineIcon::ArrowDown2;
}  // namespace

AccountButton::AccountButton(QWidget* parent) : PaintedButton(parent) {
  setObjectName(QStringLiteral("accountMenuButton"));
  setToolTip(kAccount);
  setAccessibleName(kAccount);
  auto* row = ui::row(ui::kGapSmall, this);
  row->setContentsMargins(3, 3, ui::kGap, 3);
  QPointer<AccountButton> self(this);
  m_avatar = new UserAvatar(std::nullopt, QString(), kAvatarSize, [self] {
    if (self) Q_EMIT self->profileRequested();
  }, this);
  m_avatar->setObjectName(QStringLiteral("accountAvatar"));
  row->addWidget(m_avatar);
  m_chevron = new QLabel(this);
  m_chevron->setObjectName(QStringLiteral("accountChevron"));
  m_chevron->setFixedSize(16, 16);
  // Lets a click on the chevron fall through to the button.
  m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(m_chevron);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refreshChevron();
}

void AccountButton::refreshChevron() {
  m_chevron->setPixmap(AppIcons::line(kChevronDown).pixmap(16, colors().mutedText, devicePixelRatioF()));
}

void AccountButton::paintEvent(QPaintEvent*) {
  if (!underMouse()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors().fieldHover);
  // Half the height as radius rounds the ends fully: 19 for a height of 38.
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

}  // namespace shell
