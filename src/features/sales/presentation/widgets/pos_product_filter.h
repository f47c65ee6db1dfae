#pragma once
// The point of sale's view of the products model: active products only, whose name in
// lower case contains the search text in lower case, in the chosen category (or all).
//
// A keystroke that narrows the search (the new text in lower case contains the old one,
// the category the same) asks the rule only of the products that matched before: no
// other can match the longer text. What matched is kept per product as the rows are
// filtered, and forgotten whenever the products change, so after a change the next
// keystroke asks every product again.
#include "features/products/presentation/widgets/product_list_model.h"

#include <QList>
#include <QSortFilterProxyModel>

#include <optional>
#include <vector>

// The one rule, for the model and for tests; `lowerSearch` is already in lower case and
// no category means "All".
[[nodiscard]] bool shownAtPointOfSale(const Product& product, const QString& lowerName, const QString& lowerSearch,
                                      const std::optional<QString>& category);

class PosProductFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit PosProductFilter(QObject* parent = nullptr);

  void setSourceModel(QAbstractItemModel* model) override;
  void setSearchText(const QString& text);
  void setCategory(std::optional<QString> categoryId);
  [[nodiscard]] const std::optional<QString>& category() const { return m_category; }
  // The product behind a row of this model.
  [[nodiscard]] const Product* productAt(const QModelIndex& index) const;

 protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  enum class Pass { None, All, Narrowing };
  void refilter(bool narrows);

  QString m_lowerSearch;
  std::optional<QString> m_category;
  // Per source row, whether it matched at the last refilter; valid while the products
  // have not changed since.
  mutable std::vector<char> m_matched;
  std::vector<char> m_before;  // what matched before, during a narrowing pass
  bool m_matchedValid = false;
  Pass m_pass = Pass::None;
  QList<QMetaObject::Connection> m_sourceConnections;
};
