#pragma once
// The products list as a model: one row per product of the state, in the state's order.
// A new state with the same products in the same order only tells the views that the
// rows changed (scroll position and selection stay); any other change resets the model.
//
// The names in lower case, which only a search reads, are made after the rows are set:
// on a worker for a long list, or at the first search that comes before them, so that
// setting 40,000 products does no work per product while a screen is built.
//
// This is the list template of the application: a QAbstractListModel over the state's
// list with roles from Qt::UserRole + 1, a filter model over it (ProductFilterModel) and
// a painted delegate (ProductTileDelegate).
#include "data/models/category.h"
#include "data/models/product.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum class StockState { InStock, Low, Out };

// Out of stock below 1, low from 1 to the reorder level, else in stock.
[[nodiscard]] StockState stockStateOf(const Product& product);

class ProductListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    LowerNameRole,     // the name in lower case, for the search
    CategoryNameRole,  // the category's name, or "Unknown"
    StockStateRole,    // StockState as int
    StockLabelRole,    // "Out of stock" or "12 pcs in stock"
    PriceRole,         // selling price as currency
    CostRole,          // "Cost: " + buying price as currency
    ImageRole,         // the image address or path as stored, "" for none
  };

  explicit ProductListModel(QObject* parent = nullptr);

  void setProducts(QList<Product> products);
  void setCategories(const QList<Category>& categories);

  [[nodiscard]] const Product& productAt(int row) const { return m_products.at(row); }
  [[nodiscard]] const QList<Product>& products() const { return m_products; }
  // The name in lower case (LowerNameRole), without a QVariant: filters ask it per row.
  [[nodiscard]] const QString& lowerNameAt(int row) const {
    if (!m_lowerNamesMade) makeLowerNames();
    return m_lowerNames.at(row);
  }
  // From this many products on, the lower-case names are made on a worker.
  static constexpr qsizetype kNamesOnWorker = 2'000;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 private:
  [[nodiscard]] QString categoryName(const QString& id) const;
  void makeLowerNames() const;
  QCoro::Task<void> makeLowerNamesOnWorker(QList<Product> products, quint64 generation);

  QList<Product> m_products;
  // One per product once made, once per state; until then empty.
  mutable QStringList m_lowerNames;
  mutable bool m_lowerNamesMade = true;
  quint64 m_generation = 0;                 // of m_products, so a worker's names for an older list are dropped
  QHash<QString, QString> m_categoryNames;  // id -> name of the first category with it
};
