#pragma once
// A report's scrolling column at shop scale: the header widget (title, figure tiles,
// heading) scrolls with the cards below it, and the cards are painted rows of a model,
// so a stock list of ten thousand products costs what the visible rows cost.
//
//   auto* list = new ReportListView(header, this);
//   list->setCards(reportfigures::stockCards(products, categories));
//   list->headerChanged();  // after the header's texts changed
#include "features/reports/services/report_figures.h"
#include "shared/widgets/padded_list_view.h"

class ReportCardModel;
class ReportCardDelegate;

class ReportListView : public PaddedListView {
  Q_OBJECT
 public:
  // Takes `header` as its own.
  ReportListView(QWidget* header, QWidget* parent = nullptr);

  // How many rows are laid out in one turn of the event loop.
  static constexpr int kLayoutBatch = 1000;

  void setCards(ReportCardList cards);
  // Measures the header again (its texts or the width changed) and places it.
  void headerChanged();

  [[nodiscard]] ReportCardModel* cardModel() const { return m_model; }
  [[nodiscard]] QWidget* header() const { return m_header; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;

 private:
  void placeHeader();

  QWidget* m_header;  // Owned (a child of the viewport).
  ReportCardModel* m_model;
  ReportCardDelegate* m_delegate;
};
