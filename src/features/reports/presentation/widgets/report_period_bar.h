#pragma once
// The period bar of the sales and credit reports: a date box that shows the period and
// opens the range picker (with a clear mark while a start is set), and the five preset
// chips. The bar keeps nothing: its view owns the period and tells the bar after every
// change; the bar asks for a preset or the picker through its signals.
#include "core/utils/date_period.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QToolButton;

namespace reportperiods {

// The preset keys in chip order: "all", "today", "7days", "30days", "month".
inline constexpr std::array<const char*, 5> kPresetKeys{"all", "today", "7days", "30days", "month"};

// Whether a preset's chip is lit for `period` at `now`. The rules look at dates alone,
// so a period may light several chips ("Today" on the 1st also lights "This Month"),
// and a picked range lights none.
[[nodiscard]] bool isPresetActive(const QString& key, const DatePeriod& period, const QDateTime& now);

}  // namespace reportperiods

class ReportPeriodBar : public QFrame {
  Q_OBJECT
 public:
  explicit ReportPeriodBar(QWidget* parent = nullptr);

  // Shows `period`, its chips lit as they are at `now`.
  void setPeriod(const DatePeriod& period, const QDateTime& now);

  [[nodiscard]] QString labelText() const;

 Q_SIGNALS:
  void pickRequested();
  void presetRequested(const QString& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFrame* m_box;
  QLabel* m_icon;
  QLabel* m_label;
  QToolButton* m_clear;
  QLabel* m_arrow;
  QColor m_ink;  // the colour the icons were last drawn in
  std::array<QPushButton*, 5> m_chips{};
};
