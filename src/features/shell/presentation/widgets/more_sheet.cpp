/*
 * Builds the sheet as one column of self-painted rows and turns their clicks into the sheet's two
 * signals. The rows are made once in the constructor with their look fixed, so showing another
 * active entry or another list takes a new MoreSheet. The sheet itself neither navigates nor
 * closes; that is left to whoever connects to the signals.
 */
#include "features/shell/presentation/widgets/more_sheet.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "features/shell/navigation_table.h"
#include "features/shell/presentation/widgets/divider_line.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/ui.h"

#include <QPainter>
#include <QVBoxLayout>

namespace shell {

namespace {

// A row 52 px high that paints its own highlight, icon and text. The text doubles as the
// accessible name, since painted text alone is invisible to screen readers.
class SheetRow : public PaintedButton {
 public:
  SheetRow(Glyph icon, QString text, bool selected, bool destructive, QWidget* parent)
      : PaintedButton(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_selected(selected),
        m_destructive(destructive) {
    setFixedHeight(52);
    setAccessibleName(m_text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors();
    if (m_selected || underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
      p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    // Destructive wins over selected, so such a row keeps the error colour in either state.
    const QColor iconColor = m_destructive ? c.error : m_selected ? AppColors::brandBlue : c.mutedText;
    m_icon.paint(&p, QRectF(16, height() / 2.0 - 11, 22, 22), iconColor);
    p.setPen(m_destructive ? c.error : m_selected ? c.primary : c.text);
    p.setFont(sizedFont(15, m_selected ? QFont::Bold : QFont::Medium));
    p.drawText(QRectF(54, 0, width() - 60, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
  }

 private:
  Glyph m_icon;
  QString m_text;
  bool m_selected;
  bool m_destructive;
};

}  // namespace

MoreSheet::MoreSheet(const QList<int>& entries, int activeNavIndex, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("moreSheet"));
  auto* column = ui::column(ui::kGapTiny, this);
  column->setContentsMargins(ui::kGapMedium, ui::kGapSmall, ui::kGapMedium, ui::kGapLarge);
  for (int index : entries) {
    const ShellEntry& entry = shellEntry(index);
    // When activeNavIndex is not among the entries, no row is selected.
    const bool selected = index == activeNavIndex;
    auto* row = new SheetRow(selected ? entry.activeIcon : entry.icon, entry.title, selected, false, this);
    row->setObjectName(QStringLiteral("moreRow_%1").arg(index));
    row->setProperty("selected", selected);
    // The signal carries the navigation index, not the row's place: with entries 4, 6, 7 the
    // second row emits 6.
    connect(row, &QAbstractButton::clicked, this, [this, index] { Q_EMIT entryChosen(index); });
    column->addWidget(row);
  }
  column->addSpacing(6);
  column->addWidget(new DividerLine(Qt::Horizontal, this));
  column->addSpacing(6);
  auto* signOut = new SheetRow(AppIcons::line(kSignOutIcon), kSignOut, false, true, this);
  signOut->setObjectName(QStringLiteral("moreSignOut"));
  connect(signOut, &QAbstractButton::clicked, this, &MoreSheet::signOutRequested);
  column->addWidget(signOut);
}

}  // namespace shell
