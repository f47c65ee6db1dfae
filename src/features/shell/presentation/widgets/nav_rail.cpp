/*
 * Keeps the rail's fixed parts, built once in the constructor, apart from the destination buttons,
 * which rebuild replaces when the entries or the width mode change. setEntries is the way in: it
 * rebuilds if needed and then moves the selection, so a mere change of the active entry keeps the
 * buttons. Until its first call the rail has no destination buttons and no fixed width. Clicks
 * leave as signals and do not move the selection themselves.
 */
#include "features/shell/presentation/widgets/nav_rail.h"

#include "features/shell/navigation_table.h"
#include "features/shell/presentation/widgets/divider_line.h"
#include "features/shell/presentation/widgets/nav_button.h"
#include "features/shell/presentation/widgets/rail_logo.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "features/shell/presentation/widgets/sign_out_button.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shell {

NavRail::NavRail(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navRail"));
  auto* outer = ui::column(0, this);
  m_scroll = new QScrollArea(this);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setFocusPolicy(Qt::NoFocus);  // the destinations take the focus
  outer->addWidget(m_scroll);

  auto* inner = new QWidget(m_scroll);
  m_column = new QVBoxLayout(inner);
  m_column->setSpacing(ui::kGapTiny);

  m_header = new QWidget(inner);
  m_header->setObjectName(QStringLiteral("railHeader"));
  auto* header = ui::row(10, m_header);
  m_logo = new RailLogo(32, 0, m_header);
  header->addWidget(m_logo, 0, Qt::AlignVCenter);
  m_title = ui::label(QStringLiteral("Varnok"), ui::Text::Body, ui::Tone::Primary, m_header);
  m_title->setObjectName(QStringLiteral("railTitle"));
  m_title->setFont(sizedFont(18, QFont::ExtraBold));
  header->addWidget(m_title, 1, Qt::AlignVCenter);
  m_column->addWidget(m_header);
  m_column->addSpacing(ui::kGapMedium);
  m_divider = new DividerLine(Qt::Horizontal, inner);
  m_column->addWidget(m_divider);
  m_column->addSpacing(10);

  // A layout of its own lets rebuild append buttons without disturbing the divider above or the
  // sign-out button below.
  m_destinations = new QVBoxLayout;
  m_destinations->setSpacing(ui::kGapTiny);
  m_column->addLayout(m_destinations);
  // The stretch pushes the sign-out button to the foot; when the content is too tall it shrinks to
  // nothing and the spacing after it keeps the gap.
  m_column->addStretch(1);
  m_column->addSpacing(ui::kGapMedium);
  m_signOut = new SignOutButton(true, inner);
  connect(m_signOut, &QAbstractButton::clicked, this, &NavRail::signOutRequested);
  m_column->addWidget(m_signOut);
  m_scroll->setWidget(inner);
}

void NavRail::setEntries(const QList<int>& visible, int activeNavIndex, bool extended) {
  // The empty check makes the first call lay out the rail even when its arguments equal the
  // initial members.
  if (visible != m_entries || extended != m_extended || m_buttons.isEmpty()) rebuild(visible, extended);
  // From navigation index to position: with 0, 2, 5 visible, active 5 selects position 2, and
  // active 7 falls back to position 0.
  int selected = visible.indexOf(activeNavIndex);
  if (selected < 0) selected = 0;
  for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setSelected(i == selected);
}

void NavRail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().surface);
}

void NavRail::rebuild(const QList<int>& visible, bool extended) {
  m_entries = visible;
  m_extended = extended;
  setProperty("extended", extended);
  // Deferred deletion lets a rebuild run from within a click on one of these buttons, which must
  // outlive its own signal.
  for (auto* b : m_buttons) b->deleteLater();
  m_buttons.clear();

  setFixedWidth(extended ? kExtendedRailWidth : kCompactRailWidth);
  if (extended) {
    m_column->setContentsMargins(ui::kGapMedium, 18, ui::kGapMedium, ui::kGapLarge);
    m_logo->setLogoSize(32, 0);
    m_title->show();
    m_header->setFixedWidth(200 - 24);
    static_cast<QHBoxLayout*>(m_header->layout())->setContentsMargins(ui::kGap, 0, 0, 0);
  } else {
    m_column->setContentsMargins(ui::kGap, 18, ui::kGap, ui::kGapLarge);
    m_logo->setLogoSize(40, 8);
    m_title->hide();
    m_header->setFixedWidth(kCompactRailWidth - 16);
    static_cast<QHBoxLayout*>(m_header->layout())->setContentsMargins(ui::kGapMedium, 0, 0, 0);
  }
  m_signOut->setExtended(extended);

  for (int position = 0; position < visible.size(); ++position) {
    const int index = visible[position];
    const ShellEntry& entry = shellEntry(index);
    auto* button = new NavButton(extended ? NavButton::Style::RailExtended : NavButton::Style::RailCompact,
                                 entry.title, entry.icon, entry.activeIcon, m_scroll->widget());
    button->setObjectName(QStringLiteral("railDestination_%1").arg(index));
    // Emits the position, so a receiver has to map it through the same visible list.
    connect(button, &QAbstractButton::clicked, this, [this, position] { Q_EMIT destinationChosen(position); });
    m_destinations->addWidget(button, 0, extended ? Qt::Alignment() : Qt::AlignHCenter);
    m_buttons.append(button);
  }
  // An empty alignment undoes the compact centring and lets the sign-out button fill the width
  // again.
  m_column->setAlignment(m_signOut, extended ? Qt::Alignment() : Qt::AlignHCenter);
  m_column->setAlignment(m_header, extended ? Qt::Alignment() : Qt::AlignHCenter);
}

}  // namespace shell
