/*
 * Shows a period that is held elsewhere and turns clicks into requests to change it. A click on
 * the box, the clear button or a chip emits a signal and leaves the period alone; the owner
 * answers with setPeriod, which writes the text, colours and chip states together. Until the first
 * such call the box has no text, calendar icon or arrow. Labels, preset keys and chip buttons are
 * matched by position, so the three arrays must keep the same order.
 */
#include "features/reports/presentation/widgets/report_period_bar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Paired by index with reportperiods::kPresetKeys: "7 Days" at position 2 belongs to "7days".
constexpr std::array<const char*, 5> kChipLabels{"All", "Today", "7 Days", "30 Days", "This Month"};
constexpr char32_t kCalendarIcon = LineIcon::Calendar;

qint64 wholeDaysSince(const QDateTime& start, const QDateTime& now) {
  return start.msecsTo(now) / 86'400'000;  // cut toward zero
}

}  // namespace

namespace reportperiods {

// Except for "all", a period with an end matches no preset, since presets run from a start with
// the end left open. "all" looks at the start alone, so a period with just an end lights it too.
// An unknown key gives false.
bool isPresetActive(const QString& key, const DatePeriod& period, const QDateTime& now) {
  if (key == QLatin1String("all")) return !period.start;
  if (!period.start || period.end) return false;
  const QDateTime& start = *period.start;
  if (key == QLatin1String("today")) return start.date() == now.date();
  if (key == QLatin1String("7days")) {
    // Because the remainder is cut, this accepts 6 up to just under 9 elapsed days. A start on 10
    // June at 00:00 gives 6 on 16 June at 15:00 and is lit; on 19 June at 00:00 it gives 9 and is
    // not.
    const qint64 days = wholeDaysSince(start, now);
    return days >= 6 && days <= 8;
  }
  if (key == QLatin1String("30days")) {
    // The same slack around 30: from 29 up to just under 32 elapsed days.
    const qint64 days = wholeDaysSince(start, now);
    return days >= 29 && days <= 31;
  }
  if (key == QLatin1String("month"))
    return start.date().year() == now.date().year() && start.date().month() == now.date().month() &&
           start.date().day() == 1;
  return false;
}

}  // namespace reportperiods

ReportPeriodBar::ReportPeriodBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("reportPeriodBar"));
  setProperty("role", QStringLiteral("periodBar"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = ui::column(ui::kGap, this);
  column->setContentsMargins(ui::margins(ui::kGapLarge, 10));

  m_box = new QFrame(this);
  m_box->setObjectName(QStringLiteral("periodBox"));
  m_box->setCursor(Qt::PointingHandCursor);
  m_box->setFixedHeight(40);
  // A QFrame has no clicked signal, so eventFilter reads the box's mouse events.
  m_box->installEventFilter(this);
  auto* boxRow = ui::row(ui::kGap, m_box);
  boxRow->setContentsMargins(ui::kGapMedium, 0, ui::kGap, 0);
  m_icon = new QLabel(m_box);
  m_icon->setFixedSize(18, 18);
  boxRow->addWidget(m_icon);
  m_label = ui::label(QString(), ui::Text::Body, ui::Tone::Normal, m_box);
  m_label->setObjectName(QStringLiteral("periodLabel"));
  QFont semiBold = m_label->font();
  semiBold.setWeight(QFont::DemiBold);
  m_label->setFont(semiBold);
  boxRow->addWidget(m_label, 1);
  m_clear = ui::iconButton(AppIcons::material(QStringLiteral("close")), QStringLiteral("Clear period"),
                           QStringLiteral("periodClear"), 16, m_box);
  connect(m_clear, &QToolButton::clicked, this, [this] { Q_EMIT presetRequested(QStringLiteral("all")); });
  boxRow->addWidget(m_clear);
  m_arrow = new QLabel(m_box);
  m_arrow->setFixedSize(20, 20);
  boxRow->addWidget(m_arrow);
  column->addWidget(m_box);

  auto* scroll = new ChipStrip(QStringLiteral("periodChips"), this);
  scroll->setFixedHeight(36);
  for (size_t i = 0; i < m_chips.size(); ++i) {
    const QString key = QString::fromLatin1(reportperiods::kPresetKeys[i]);
    auto* chip = new QPushButton(QString::fromLatin1(kChipLabels[i]));
    chip->setObjectName(QStringLiteral("periodChip_") + key);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(32);
    // The key is captured by value because the loop's copy is gone by the time of a click. A
    // checkable button also flips itself when clicked, so its state is provisional until setPeriod
    // sets it.
    connect(chip, &QPushButton::clicked, this, [this, key] { Q_EMIT presetRequested(key); });
    scroll->addChip(chip);
    m_chips[i] = chip;
  }
  scroll->finish();
  column->addWidget(scroll);
}

QString ReportPeriodBar::labelText() const { return m_label->text(); }

void ReportPeriodBar::setPeriod(const DatePeriod& period, const QDateTime& now) {
  const ThemeColors& colors = AppTheme::current().colors();
  const bool set = period.start.has_value();
  const QColor ink = set ? AppColors::brandBlue : colors.text;
  m_label->setText(dateperiod::label(period));
  // A property never set reads as false, so a bar that starts without a period skips this. Qt does
  // not restyle a widget when a dynamic property changes, hence the repolish on each flip.
  if (m_box->property("set").toBool() != set) {
    m_box->setProperty("set", set);
    m_label->setProperty("set", set);
    ui::repolish(m_box);
    ui::repolish(m_label);
  }
  // m_ink starts as an invalid colour, so the first call draws the icons. Later calls redraw them
  // only when the ink differs, for example after a start is set or cleared.
  if (m_ink != ink) {
    m_ink = ink;
    m_icon->setPixmap(AppIcons::line(kCalendarIcon).pixmap(18, ink, devicePixelRatioF()));
    m_arrow->setPixmap(AppIcons::material(QStringLiteral("arrow_drop_down")).pixmap(20, ink, devicePixelRatioF()));
    m_clear->setIcon(AppIcons::material(QStringLiteral("close")).icon(ink));
  }
  m_clear->setVisible(set);
  for (size_t i = 0; i < m_chips.size(); ++i)
    m_chips[i]->setChecked(
        reportperiods::isPresetActive(QString::fromLatin1(reportperiods::kPresetKeys[i]), period, now));
}

bool ReportPeriodBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_box && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A release outside the box is no click, so a press can be cancelled by dragging off. Only an
    // accepted click is consumed; everything else goes on to QFrame.
    if (mouse->button() == Qt::LeftButton && m_box->rect().contains(mouse->position().toPoint())) {
      Q_EMIT pickRequested();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
