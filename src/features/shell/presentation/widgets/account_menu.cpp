/*
 * Shows a small popup with two rows, one to edit the profile and one to sign out. A click on a row
 * closes the popup and then emits that row's signal; the owner connects to the signals and does
 * the work. The rounded shape comes from a mask made at each resize, and the outline painted over
 * the surface follows the same radius.
 */
#include "features/shell/presentation/widgets/account_menu.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "features/shell/presentation/widgets/divider_line.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/ui.h"

#include <QBitmap>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr char32_t kEditIcon = LineIcon::Edit2;
constexpr qreal kRadius = 12;

// The destructive flag only changes colours: icon, text and hover fill take the error colour.
class MenuRow : public PaintedButton {
 public:
  MenuRow(Glyph icon, QString text, bool destructive, QWidget* parent)
      : PaintedButton(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_destructive(destructive) {
    setFixedHeight(42);
    setAccessibleName(m_text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors();
    const QColor fg = m_destructive ? c.error : c.text;
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(m_destructive ? AppColors::withAlpha(c.error, 0.10) : c.primaryTint);
      p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    // In a row 42 high the icon starts at y = 21 - 10 = 11 and ends at x = 32, which leaves 12
    // before the text at 44.
    m_icon.paint(&p, QRectF(12, height() / 2.0 - 10, 20, 20), m_destructive ? c.error : c.mutedText);
    p.setPen(fg);
    p.setFont(sizedFont(14, QFont::DemiBold));
    p.drawText(QRectF(44, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
  }

 private:
  Glyph m_icon;
  QString m_text;
  bool m_destructive;
};

}  // namespace

AccountMenu::AccountMenu(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
  setObjectName(QStringLiteral("accountMenu"));
  // The popup deletes itself once closed, so whoever opens it makes a new one each time.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* column = ui::column(ui::kGapTiny, this);
  column->setContentsMargins(6, 6, 6, 6);
  const auto addRow = [this, column](const QString& name, Glyph icon, const QString& text, bool destructive,
                                     void (AccountMenu::*chosen)()) {
    auto* row = new MenuRow(std::move(icon), text, destructive, this);
    row->setObjectName(name);
    QPointer<AccountMenu> self(this);
    connect(row, &QAbstractButton::clicked, this, [self, chosen] {
      if (!self) return;
      // Closed first, so the popup is out of the way of whatever the signal opens. Deletion on
      // close is deferred to the event loop, so the object is still there to emit.
      self->close();
      Q_EMIT(self->*chosen)();
    });
    column->addWidget(row);
  };
  addRow(QStringLiteral("accountMenuEditProfile"), AppIcons::line(kEditIcon), QStringLiteral("Edit Profile"), false,
         &AccountMenu::editProfileRequested);
  column->addSpacing(ui::kGapSmall);
  column->addWidget(new DividerLine(Qt::Horizontal, this));
  column->addSpacing(ui::kGapSmall);
  addRow(QStringLiteral("accountMenuSignOut"), AppIcons::line(kSignOutIcon), kSignOut, true,
         &AccountMenu::signOutRequested);
  setFixedWidth(198);
}

// Pixels set to color1 stay visible and color0 cuts the corners off. A mask does not grow with the
// widget, so it is drawn again for the new size.
void AccountMenu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QBitmap shape(size());
  shape.fill(Qt::color0);
  QPainter p(&shape);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  // The painter must let go of the bitmap before it is used as the mask.
  p.end();
  setMask(shape);
}

void AccountMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().surface);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colors().outline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace shell
