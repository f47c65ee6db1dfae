#pragma once
// The search text and the stock chip over the products model. The search is the name in
// lower case containing the search text in lower case, untrimmed (a leading space finds
// only names with that space); the chip passes all, low-stock or out-of-stock products.
#include "features/products/presentation/widgets/product_list_model.h"

#include <QSortFilterProxyModel>

enum class StockFilter { All, Low, Out };

// The one rule, for the model and for tests: `lowerSearch` is already in lower case.
[[nodiscard]] bool productPasses(const QString& lowerName, StockState state, const QString& lowerSearch,
                                 StockFilter filter);

class ProductFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ProductFilterModel(QObject* parent = nullptr);

  void setSearchText(const QString& text);
  void setStockFilter(StockFilter filter);
  [[nodiscard]] QString searchText() const { return m_search; }
  [[nodiscard]] StockFilter stockFilter() const { return m_filter; }

 protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString m_search;
  QString m_lowerSearch;
  StockFilter m_filter = StockFilter::All;
};
