#pragma once
// The products list as a model: one row per product of the state, in the state's order.
// A new state with the same products in the same order only tells the views that the
// rows changed (scroll position and selection stay); any other change resets the model.
//
// This is the list template of the application: a QAbstractListModel over the state's
// list with roles from Qt::UserRole + 1, a filter model over it (ProductFilterModel) and
// a painted delegate (ProductTileDelegate).
#include "data/models/category.h"
#include "data/models/product.h"

#include <QAbstractListModel>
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
  [[nodiscard]] const QString& lowerNameAt(int row) const { return m_lowerNames.at(row); }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 private:
  [[nodiscard]] QString categoryName(const QString& id) const;

  QList<Product> m_products;
  QStringList m_lowerNames;                // one per product, made once per state
  QHash<QString, QString> m_categoryNames;  // id -> name of the first category with it
};
