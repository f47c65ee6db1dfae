/*
 * Builds the attach menu in two steps: the user's permissions become a list of entries, and the
 * entries become a sheet of round buttons. The order of that list is the order on the sheet, and a
 * permission the user lacks leaves no gap, since the rows are filled from what remains. A tap
 * closes the sheet with the entry's action as an int, and that int travels back through the
 * awaited task to whoever opened the menu.
 */
#include "features/chat/presentation/widgets/attach_menu.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/ui.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>

namespace {

struct Look {
  Glyph icon;
  QColor color;
};

// The switch has no default, so compilers that check enum switches can point out an Action without
// a look. The empty Look after it serves only a value outside the enum.
Look lookOf(AttachMenuEntry::Action action) {
  using A = AttachMenuEntry::Action;
  switch (action) {
    case A::Image: return {AppIcons::material(QStringLiteral("image")), AppColors::attachBlue};
    case A::History: return {AppIcons::material(QStringLiteral("history")), AppColors::attachBlueGrey};
    case A::Products: return {AppIcons::line(LineIcon::Box1), AppColors::attachIndigo};
    case A::Sales: return {AppIcons::material(QStringLiteral("point_of_sale")), AppColors::successText};
    case A::Stocks: return {AppIcons::material(QStringLiteral("warehouse")), AppColors::attachBrown};
    case A::Expenses: return {AppIcons::material(QStringLiteral("receipt")), AppColors::attachRed};
    case A::Customers: return {AppIcons::material(QStringLiteral("people")), AppColors::attachCyan};
    case A::Reports: return {AppIcons::material(QStringLiteral("bar_chart")), AppColors::attachDeepPurple};
  }
  return {};
}

// A 64 px disc of the entry's colour at 15 % with its icon, the label under it.
class AttachMenuItem : public QAbstractButton {
 public:
  AttachMenuItem(const AttachMenuEntry& entry, QWidget* parent)
      : QAbstractButton(parent), m_look(lookOf(entry.action)) {
    setText(entry.label);
    // The object name follows the label, so renaming an entry also renames the widget for anything
    // that finds it by name.
    setObjectName(QStringLiteral("attach") + entry.label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(entry.label);
  }
  // 64 for the disc, 8 down to the label, the label's line and 8 below it: a line height of 16
  // gives 96. The 72 in paintEvent is the same 64 + 8 and has to move with it.
  QSize sizeHint() const override { return QSize(88, 64 + 8 + fontMetrics().height() + 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred across whatever width the row gives: in a cell 88 wide the disc starts at 44 - 32 =
    // 12.
    const QRect disc(width() / 2 - 32, 0, 64, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(m_look.color, isDown() ? 0.25 : 0.15));
    p.drawEllipse(disc);
    // Insets of 18 on each side leave 64 - 36 = 28 px for the icon.
    m_look.icon.paint(&p, QRectF(disc).adjusted(18, 18, -18, -18), m_look.color);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(AppTheme::current().colors().text);
    p.drawText(QRect(0, 72, width(), height() - 72), Qt::AlignHCenter | Qt::AlignTop, text());
  }

 private:
  Look m_look;
};

}  // namespace

QList<AttachMenuEntry> attachMenuEntries(const GroupPermissions& can, bool isGroup) {
  using A = AttachMenuEntry::Action;
  QList<AttachMenuEntry> entries{{A::Image, QStringLiteral("Image"), {}}};
  if (isGroup) entries.append({A::History, QStringLiteral("History"), QStringLiteral("Sales History")});
  if (can.canManageProducts) entries.append({A::Products, QStringLiteral("Products"), QStringLiteral("Products")});
  if (can.canSell) entries.append({A::Sales, QStringLiteral("Sales"), QStringLiteral("Point of Sale")});
  if (can.canManageStock) entries.append({A::Stocks, QStringLiteral("Stocks"), QStringLiteral("Stock")});
  if (can.canManageExpenses) entries.append({A::Expenses, QStringLiteral("Expenses"), QStringLiteral("Expenses")});
  if (can.canManageCustomers) entries.append({A::Customers, QStringLiteral("Customers"), QStringLiteral("Customers")});
  // Either permission is enough, and a user holding both still gets a single entry.
  if (can.canViewReports || can.canSell)
    entries.append({A::Reports, QStringLiteral("Reports"), QStringLiteral("Reports")});
  return entries;
}

AttachMenu::AttachMenu(const QList<AttachMenuEntry>& entries, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("attachMenu"));
  auto* root = ui::column(ui::kGapMedium, this);
  root->setContentsMargins(ui::kGapLarge, ui::kGap, ui::kGapLarge, ui::kGapXLarge);
  // Rows of three; a last row of one or two spreads its entries over the row.
  for (qsizetype start = 0; start < entries.size(); start += 3) {
    auto* row = ui::row(ui::kGap);
    // Seven entries give rows starting at 0, 3 and 6 with three, three and one cells; std::min
    // keeps the last row inside the list.
    for (qsizetype i = start; i < std::min(start + 3, entries.size()); ++i) {
      auto* item = new AttachMenuItem(entries.at(i), this);
      const auto action = int(entries.at(i).action);
      // The action is captured as a plain int, so the handler needs neither the entry nor the list
      // once the constructor has returned.
      connect(item, &QAbstractButton::clicked, this, [this, action] { BottomSheet::close(this, action); });
      row->addWidget(item, 1);
    }
    root->addLayout(row);
  }
}

QCoro::Task<QVariant> showAttachMenu(QWidget* over, QList<AttachMenuEntry> entries) {
  QCoro::Task<QVariant> shown = showBottomSheet(over, new AttachMenu(entries));
  co_return co_await std::move(shown);
}
