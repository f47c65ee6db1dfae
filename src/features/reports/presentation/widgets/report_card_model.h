#pragma once
// The rows of a report list: row 0 stands for the list's header (the title, the figure
// tiles and the heading, a widget that scrolls with the cards), the cards follow.
#include "features/reports/services/report_figures.h"

#include <QAbstractListModel>

class ReportCardModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KindRole = Qt::UserRole + 1, TrailingRole, CaptionRole, SubtitleRole };
  static constexpr int kHeaderRow = 0;

  // Lists this long or longer are freed on a worker.
  static constexpr qsizetype kReleaseOnWorkerFrom = 2000;

  explicit ReportCardModel(QObject* parent = nullptr);
  ~ReportCardModel() override;

  void setCards(ReportCardList cards);

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  [[nodiscard]] qsizetype cardCount() const { return m_cards.size(); }
  // The card of a row (not the header row).
  [[nodiscard]] const ReportCard& cardAt(int row) const { return m_cards.at(row - 1); }
  [[nodiscard]] static bool isHeader(const QModelIndex& index) { return index.row() == kHeaderRow; }

 private:
  ReportCardList m_cards;
};
