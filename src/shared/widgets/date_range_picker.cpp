#include "shared/widgets/date_range_picker.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/formatters.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/ui.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 24;

QString dayText(const QDate& d) { return Formatters::date(QDateTime(d, QTime(0, 0))); }

}  // namespace

DateRangePicker::DateRangePicker(Options options, QWidget* parent) : QFrame(parent), m_options(std::move(options)) {
  setObjectName(QStringLiteral("dateRangePicker"));
  if (!m_options.primary.isValid()) m_options.primary = AppTheme::current().colors().primary;
  if (m_options.lastDate < m_options.firstDate) m_options.lastDate = m_options.firstDate;
  // An initial range is kept only as far as it lies within the bounds.
  if (const auto& r = m_options.initialRange; r && r->start.isValid() && r->start <= m_options.lastDate) {
    m_start = std::max(r->start, m_options.firstDate);
    if (r->end.isValid() && r->end >= *m_start) m_end = std::min(r->end, m_options.lastDate);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, ui::kGapLarge);
  column->setSpacing(0);

  m_header = new QWidget(this);
  m_header->setObjectName(QStringLiteral("dateRangeHeader"));
  m_header->setAttribute(Qt::WA_StyledBackground, true);
  // The header, the calendar's navigation bar and "Save" take the caller's colour from
  // the theme's sheet, by the colour's name; the header's top corners are the picker's.
  const QString accent = AppTheme::accentName(m_options.primary);
  m_header->setProperty("accent", accent);
  auto* headerColumn = ui::column(ui::kGapSmall, m_header);
  headerColumn->setContentsMargins(ui::kGapSection, 18, ui::kGapSection, ui::kGapLarge);
  auto* title = ui::label(m_options.title, ui::Text::Caption, ui::Tone::Normal, m_header);
  title->setObjectName(QStringLiteral("dateRangeTitle"));
  headerColumn->addWidget(title);
  m_rangeText = ui::label(QString(), ui::Text::Title, ui::Tone::Normal, m_header);
  m_rangeText->setObjectName(QStringLiteral("dateRangeText"));
  m_rangeText->setWordWrap(true);
  headerColumn->addWidget(m_rangeText);
  column->addWidget(m_header);

  m_calendar = new QCalendarWidget(this);
  m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
  m_calendar->setDateRange(m_options.firstDate, m_options.lastDate);
  m_calendar->setGridVisible(false);
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_calendar->setFirstDayOfWeek(Qt::Sunday);
  m_calendar->setSelectedDate(m_start.value_or(m_options.lastDate));
  // The day under the keyboard's cursor, the navigation bar and its arrows in the
  // caller's colour; weekends read like any other day.
  m_calendar->setProperty("accent", accent);
  const QTextCharFormat plain;
  m_calendar->setWeekdayTextFormat(Qt::Saturday, plain);
  m_calendar->setWeekdayTextFormat(Qt::Sunday, plain);
  if (auto* prev = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
    prev->setIcon(AppIcons::material(QStringLiteral("chevron_left")).icon(Qt::white));
    prev->setToolTip(QStringLiteral("Previous month"));
  }
  if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
    next->setIcon(AppIcons::material(QStringLiteral("chevron_right")).icon(Qt::white));
    next->setToolTip(QStringLiteral("Next month"));
  }
  auto* calendarBox = new QVBoxLayout;
  calendarBox->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapLarge, ui::kGap);
  calendarBox->addWidget(m_calendar);
  column->addLayout(calendarBox, 1);

  auto* buttons = ui::row(ui::kGap);
  buttons->setContentsMargins(ui::margins(ui::kGapLarge, 0));
  buttons->addStretch(1);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("dateRangeCancel"), this);
  m_save = ui::button(QStringLiteral("Save"), ui::Button::Primary, QStringLiteral("dateRangeSave"), this);
  m_save->setProperty("accent", accent);
  buttons->addWidget(cancel);
  buttons->addWidget(m_save);
  column->addLayout(buttons);

  connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangePicker::choose);
  // Activated by a double click here: the days' Enter and Space are this picker's own.
  connect(m_calendar, &QCalendarWidget::activated, this, &DateRangePicker::choose);
  // The days shown change with the month, and with them those that cannot be chosen.
  connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { render(); });
  if (auto* days = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
    days->installEventFilter(this);
  connect(cancel, &QPushButton::clicked, this, [this] { BarrierDialog::close(this); });
  connect(m_save, &QPushButton::clicked, this, [this] {
    const auto r = range();
    if (r) BarrierDialog::close(this, QVariant(QVariantList{r->start, r->end}));
  });
  cancel->installEventFilter(this);
  m_save->installEventFilter(this);
  if (auto* year = m_calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit")))
    year->installEventFilter(this);
  render();
  setFocusProxy(m_calendar);
}

bool DateRangePicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched->objectName() == QLatin1String("qt_calendar_calendarview")) {
      // Space chooses the day under the keyboard's cursor; Enter saves the range, or
      // chooses that day while there is no range to save yet.
      const auto* press = static_cast<QKeyEvent*>(event);
      const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
      if (key == Qt::Key_Space || (enter && !range())) {
        if (!press->isAutoRepeat()) choose(m_calendar->selectedDate());
        return true;
      }
      if (enter) {
        m_save->click();
        return true;
      }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Buttons outside a QDialog ignore Enter; here it presses the one it was typed on.
      if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (button->isEnabled()) button->click();
        return true;
      }
      // Enter in the year box takes the year; the calendar hides the box, and the days
      // get the keyboard back rather than whatever comes next in the focus chain.
      if (qobject_cast<QSpinBox*>(watched)) {
        QTimer::singleShot(0, m_calendar, [calendar = m_calendar] {
          if (auto* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
            days->setFocus(Qt::OtherFocusReason);
        });
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

void DateRangePicker::choose(const QDate& day) {
  if (!day.isValid() || day < m_options.firstDate || day > m_options.lastDate) return;
  if (!m_start || m_end || day < *m_start) {
    m_start = day;
    m_end.reset();
  } else {
    m_end = day;
  }
  render();
}

std::optional<DateRange> DateRangePicker::range() const {
  if (!m_start) return std::nullopt;
  return DateRange{*m_start, m_end.value_or(*m_start)};
}

void DateRangePicker::render() {
  const QString from = m_start ? dayText(*m_start) : QStringLiteral("Start Date");
  const QString to = m_end ? dayText(*m_end) : QStringLiteral("End Date");
  m_rangeText->setText(from + QStringLiteral(" \u2013 ") + to);
  m_save->setEnabled(m_start.has_value());

  m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
  // The days of the page shown (six weeks around the month) that lie outside the bounds
  // read as disabled; the calendar would draw them as any other day.
  QTextCharFormat unselectable;
  unselectable.setForeground(m_calendar->palette().color(QPalette::Disabled, QPalette::Text));
  const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
  for (QDate d = shown.addDays(-7); d < shown.addDays(6 * 7 + 7); d = d.addDays(1)) {
    if (d < m_options.firstDate || d > m_options.lastDate) m_calendar->setDateTextFormat(d, unselectable);
  }
  if (!m_start) return;
  QTextCharFormat inside;
  QColor tint = m_options.primary;
  tint.setAlphaF(0.18f);
  inside.setBackground(tint);
  QTextCharFormat edge;
  edge.setBackground(m_options.primary);
  edge.setForeground(Qt::white);
  edge.setFontWeight(QFont::Bold);
  const QDate last = m_end.value_or(*m_start);
  for (QDate d = m_start->addDays(1); d < last; d = d.addDays(1)) m_calendar->setDateTextFormat(d, inside);
  m_calendar->setDateTextFormat(*m_start, edge);
  m_calendar->setDateTextFormat(last, edge);
}

QSize DateRangePicker::sizeHint() const { return QSize(360, layout()->sizeHint().height()); }

void DateRangePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppTheme::current().colors().surface);
  painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void DateRangePicker::keyPressEvent(QKeyEvent* event) {
  // An Enter nothing inside took (the year box passes it on) ends here: it neither
  // presses a button the focus moved to meanwhile nor reaches the window.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

QCoro::Task<std::optional<DateRange>> DateRangePicker::pick(QWidget* over, Options options) {
  auto* picker = new DateRangePicker(std::move(options));
  BarrierDialog* dialog = BarrierDialog::open(over, picker, true);
  picker->m_calendar->setFocus(Qt::OtherFocusReason);
  const QVariant result = co_await dialog->result();
  const QVariantList days = result.toList();
  if (days.size() != 2) co_return std::nullopt;
  co_return DateRange{days[0].toDate(), days[1].toDate()};
}
