#pragma once
// The point of sale's view of the products model: active products only, whose name in
// lower case contains the search text in lower case, in the chosen category (or all).
#include "features/products/presentation/widgets/product_list_model.h"

#include <QSortFilterProxyModel>

#include <optional>

// The one rule, for the model and for tests; `lowerSearch` is already in lower case and
// no category means "All".
[[nodiscard]] bool shownAtPointOfSale(const Product& product, const QString& lowerName, const QString& lowerSearch,
                                      const std::optional<QString>& category);

class PosProductFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit PosProductFilter(QObject* parent = nullptr);

  void setSearchText(const QString& text);
  void setCategory(std::optional<QString> categoryId);
  [[nodiscard]] const std::optional<QString>& category() const { return m_category; }
  // The product behind a row of this model.
  [[nodiscard]] const Product* productAt(const QModelIndex& index) const;

 protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  void refilter();

  QString m_lowerSearch;
  std::optional<QString> m_category;
};
