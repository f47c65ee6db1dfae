#include "features/products/presentation/widgets/product_list_model.h"

#include "core/utils/formatters.h"

#include <utility>

StockState stockStateOf(const Product& p) {
  if (p.isOutOfStock()) return StockState::Out;
  if (p.isLowStock()) return StockState::Low;
  return StockState::InStock;
}

ProductListModel::ProductListModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductListModel::setProducts(QList<Product> products) {
  const bool sameRows = products.size() == m_products.size() &&
                        std::equal(products.cbegin(), products.cend(), m_products.cbegin(),
                                   [](const Product& a, const Product& b) { return a.id == b.id; });
  QStringList lowerNames;
  lowerNames.reserve(products.size());
  // Read through a const view: the list is the notifier's, shared, and a non-const pass
  // would copy all of it first.
  for (const Product& p : std::as_const(products)) lowerNames << p.name.toLower();
  if (sameRows) {
    m_products = std::move(products);
    m_lowerNames = std::move(lowerNames);
    if (!m_products.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  beginResetModel();
  m_products = std::move(products);
  m_lowerNames = std::move(lowerNames);
  endResetModel();
}

void ProductListModel::setCategories(const QList<Category>& categories) {
  QHash<QString, QString> names;
  for (const Category& c : categories) {
    if (!names.contains(c.id)) names.insert(c.id, c.name);
  }
  if (names == m_categoryNames) return;
  m_categoryNames = std::move(names);
  if (!m_products.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {CategoryNameRole});
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_products.size());
}

QString ProductListModel::categoryName(const QString& id) const {
  return m_categoryNames.value(id, QStringLiteral("Unknown"));
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const Product& p = m_products.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case NameRole: return p.name;
    case IdRole: return p.id;
    case LowerNameRole: return m_lowerNames.at(index.row());
    case CategoryNameRole: return categoryName(p.category);
    case StockStateRole: return static_cast<int>(stockStateOf(p));
    case StockLabelRole:
      return p.isOutOfStock() ? QStringLiteral("Out of stock")
                              : QStringLiteral("%1 %2 in stock").arg(p.quantity).arg(p.unit);
    case PriceRole: return Formatters::currency(p.sellingPrice);
    case CostRole: return QStringLiteral("Cost: ") + Formatters::currency(p.buyingPrice);
    case ImageRole: return p.imagePath.value_or(QString()).trimmed();
    // What a screen reader says for the card: what the eye reads on it.
    case Qt::AccessibleTextRole:
      return QStringList{p.name, categoryName(p.category), Formatters::currency(p.sellingPrice),
                         data(index, StockLabelRole).toString()}
          .join(QStringLiteral(", "));
    default: return {};
  }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(IdRole, "id");
  names.insert(NameRole, "name");
  names.insert(LowerNameRole, "lowerName");
  names.insert(CategoryNameRole, "categoryName");
  names.insert(StockStateRole, "stockState");
  names.insert(StockLabelRole, "stockLabel");
  names.insert(PriceRole, "price");
  names.insert(CostRole, "cost");
  names.insert(ImageRole, "image");
  return names;
}
