#pragma once
// What the list reports share: an optional period bar fixed at the top, then one
// scrolling column of the report's title, its figure tiles, a heading and its cards.
// A subclass gathers its lists and hands recompute() a pure function of copies of
// them; with long lists that function runs on a worker and the newest run wins, so the
// window never waits for ten thousand cards to be worked out.
#include "core/utils/date_period.h"
#include "features/reports/services/report_figures.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class ReportListView;
class ReportPeriodBar;
class ReportStat;

class CardReportView : public QWidget {
  Q_OBJECT
 public:
  struct Tile {
    QString label;
    QColor color;
    QString objectName;
  };
  // The tile values, in the order of the tiles across all rows, and the cards.
  struct Result {
    QStringList tileValues;
    ReportCardList cards;
  };
  using Work = std::function<Result()>;

  // Lists this long or longer are worked out on a worker.
  static constexpr qsizetype kOffLoopFrom = 2000;

  [[nodiscard]] ReportListView* list() const { return m_list; }
  [[nodiscard]] ReportStat* stat(const QString& objectName) const { return m_stats.value(objectName); }
  [[nodiscard]] ReportPeriodBar* periodBar() const { return m_periodBar; }
  // True while a worker run has not been shown yet.
  [[nodiscard]] bool computing() const { return m_running > 0; }

  // The period of the sales and credit reports; all time at first.
  [[nodiscard]] const DatePeriod& period() const { return m_period; }
  [[nodiscard]] QString periodLabel() const { return dateperiod::label(m_period); }
  // Applies a preset chip's period from the clock's now; a key of no preset changes nothing.
  void applyPreset(const QString& key);
  // Takes a range picked as whole days.
  void setPickedRange(const QDate& first, const QDate& last);

 Q_SIGNALS:
  // A run's figures are on screen.
  void computed();

 protected:
  CardReportView(const QString& title, const QList<QList<Tile>>& tileRows, const QString& heading, bool withPeriod,
                 QWidget* parent);

  // Works the figures out again from what `work` captured; `size` is the length of the
  // lists it goes over.
  void recompute(Work work, qsizetype size);
  // The subclass's recompute from its current lists (after a change of the period too).
  virtual void refresh() = 0;

  void resizeEvent(QResizeEvent* event) override;

 private:
  void showResult(Result result);
  void renderPeriod();
  [[nodiscard]] QCoro::Task<void> runOnWorker(Work work, quint64 generation);
  [[nodiscard]] QCoro::Task<void> pickDateRange();

  ReportListView* m_list;
  ReportPeriodBar* m_periodBar = nullptr;
  QList<ReportStat*> m_tiles;
  QHash<QString, ReportStat*> m_stats;
  DatePeriod m_period;
  quint64 m_generation = 0;
  int m_running = 0;
};
