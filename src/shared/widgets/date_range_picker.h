#pragma once
// Picks a range of whole days between a first and a last selectable date, shown as a
// dialog over the window and awaited; no value when cancelled or dismissed.
//
//   DateRangePicker::Options o{.firstDate = QDate(2020, 1, 1), .lastDate = today,
//                              .initialRange = std::nullopt, .primary = AppColors::brandBlue};
//   const std::optional<DateRange> range = co_await DateRangePicker::pick(this, o);
//
// The first day chosen (a click, or Space on the day the arrow keys moved to) starts the
// range; the next one on or after it ends it; one before it starts again. "Save", or
// Enter in the days, takes the range (a single day when no end was chosen; Enter before
// any day is chosen chooses the one under the cursor); Escape, a click outside and
// "Cancel" give nothing. Days outside the bounds cannot be chosen and read as disabled.
// The caller's primary colour, one the theme's sheet names (AppTheme::accentName), paints
// the header, the range and "Save".
#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QFrame>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

struct DateRange {
  QDate start;
  QDate end;
  friend bool operator==(const DateRange&, const DateRange&) = default;
};

class DateRangePicker : public QFrame {
  Q_OBJECT
 public:
  struct Options {
    QDate firstDate;
    QDate lastDate;
    std::optional<DateRange> initialRange;
    QColor primary;
    QString title = QStringLiteral("Select range");
  };

  explicit DateRangePicker(Options options, QWidget* parent = nullptr);

  static QCoro::Task<std::optional<DateRange>> pick(QWidget* over, Options options);

  // A day chosen by click or Enter; one outside the bounds changes nothing.
  void choose(const QDate& day);
  // What "Save" would give now: none before a start is chosen.
  [[nodiscard]] std::optional<DateRange> range() const;
  [[nodiscard]] QCalendarWidget* calendar() const { return m_calendar; }

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();

  Options m_options;
  std::optional<QDate> m_start;
  std::optional<QDate> m_end;
  QWidget* m_header;
  QLabel* m_rangeText;
  QCalendarWidget* m_calendar;
  QPushButton* m_save;
};
