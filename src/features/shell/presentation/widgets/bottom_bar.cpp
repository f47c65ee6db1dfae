#include "features/shell/presentation/widgets/bottom_bar.h"

#include "core/theme/app_icons.h"
#include "features/shell/navigation_table.h"
#include "features/shell/presentation/widgets/nav_button.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QPainter>

namespace shell {

BottomBar::BottomBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bottomNav"));
  setFixedHeight(kBottomBarHeight);
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(ui::margins(6, ui::kGapSmall));
  m_row->setSpacing(ui::kGapTiny);
}

void BottomBar::setEntries(const QList<int>& visible, int activeNavIndex) {
  const QList<int> shown = visible.mid(0, kEntries);
  if (shown != m_entries || m_buttons.isEmpty()) rebuild(shown);
  const int selected = shown.indexOf(activeNavIndex);
  for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setSelected(i == selected);
  m_more->setSelected(selected < 0);
}

void BottomBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().surface);
  p.fillRect(QRect(0, 0, width(), 1), colors().outline);
}

void BottomBar::rebuild(const QList<int>& shown) {
  m_entries = shown;
  for (auto* b : m_buttons) b->deleteLater();
  m_buttons.clear();
  if (m_more) m_more->deleteLater();
  for (int position = 0; position < shown.size(); ++position) {
    const ShellEntry& entry = shellEntry(shown[position]);
    auto* button = new NavButton(NavButton::Style::Bottom, entry.title, entry.icon, entry.activeIcon, this);
    button->setObjectName(QStringLiteral("bottomNav_%1").arg(shown[position]));
    connect(button, &QAbstractButton::clicked, this, [this, position] { Q_EMIT destinationChosen(position); });
    m_row->addWidget(button, 1);
    m_buttons.append(button);
  }
  const Glyph more = AppIcons::material(QStringLiteral("more_horiz"));
  m_more = new NavButton(NavButton::Style::Bottom, QStringLiteral("More"), more, more, this);
  m_more->setObjectName(QStringLiteral("bottomNavMore"));
  connect(m_more, &QAbstractButton::clicked, this, &BottomBar::moreRequested);
  m_row->addWidget(m_more, 1);
}

}  // namespace shell
