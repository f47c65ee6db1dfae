#pragma once
// The point of sale's view of the products model: active products only, whose name in
// lower case contains the search text in lower case, in the chosen category (or all).
//
// A keystroke that narrows the search (the new text in lower case contains the old one,
// the category the same) asks the rule only of the products that matched before: no
// other can match the longer text. A search and category met again within the last few
// (a keystroke taken back, a chip chosen again) takes the answer it had then without
// asking the rule at all. What matched is kept per product as the rows are filtered,
// and all of it forgotten whenever the products change, so after a change the next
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
  // How a refilter asks its rows: the rule of each (All), the rule of those that matched
  // the last answer (Narrowing), or the answer given (Known).
  enum class Pass { None, All, Narrowing, Known };
  // What a search and category showed: per source row, whether it matched.
  struct Answer {
    QString lowerSearch;
    std::optional<QString> category;
    std::vector<char> matched;
  };
  static constexpr int kAnswersKept = 8;

  void refilter(bool narrows);
  [[nodiscard]] const ProductListModel* products() const;

  QString m_lowerSearch;
  std::optional<QString> m_category;
  const QAbstractItemModel* m_source = nullptr;
  const ProductListModel* m_products = nullptr;  // m_source, while it is a products model
  // The last answers, newest (what is shown) last; all of them about the products as
  // they are now.
  QList<Answer> m_answers;
  Pass m_pass = Pass::None;
  const std::vector<char>* m_given = nullptr;  // during a pass: the answer it narrows or takes
  mutable std::vector<char> m_matched;         // during a pass: what it finds
  QList<QMetaObject::Connection> m_sourceConnections;
};
