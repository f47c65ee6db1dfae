/*
 * Serves the products to views and filters as rows of ready-made texts, and keeps a second list
 * with the names in lower case, matched to the products by row number. setProducts swaps the rows
 * and drops the old names, which are then made on a worker for long lists or directly by
 * makeLowerNames. A generation number, raised for each different list, lets late work see that it
 * is out of date. Category names sit in a hash of their own, looked up when a row is read.
 */
#include "features/products/presentation/widgets/product_list_model.h"

#include "core/utils/async.h"
#include "core/utils/formatters.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

QStringList lowerNamesOf(const QList<Product>& products) {
  QStringList names;
  names.reserve(products.size());
  // Read through a const view: the list is the notifier's, shared, and a non-const pass
  // would copy all of it first.
  for (const Product& p : products) names << p.name.toLower();
  return names;
}

}  // namespace

// Out is tested before Low, so a product for which both hold counts as out of stock.
StockState stockStateOf(const Product& p) {
  if (p.isOutOfStock()) return StockState::Out;
  if (p.isLowStock()) return StockState::Low;
  return StockState::InStock;
}

ProductListModel::ProductListModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductListModel::setProducts(QList<Product> products) {
  // The same ids in the same order mean that only contents changed, so views can keep their
  // selection and scroll position. Going from a, b to a, b with a new price updates the rows;
  // going to b, a resets the model.
  const bool sameRows = products.size() == m_products.size() &&
                        (products.isSharedWith(m_products) ||
                         std::equal(products.cbegin(), products.cend(), m_products.cbegin(),
                                    [](const Product& a, const Product& b) { return a.id == b.id; }));
  // Must be worked out before take moves the list away. When both share one buffer the names are
  // still right and are kept.
  const bool sameList = products.isSharedWith(m_products);
  const auto take = [&] {
    m_products = std::move(products);
    if (sameList) return;
    ++m_generation;
    m_lowerNames.clear();
    // An empty list has no names to make, so it counts as done.
    m_lowerNamesMade = m_products.isEmpty();
  };
  if (sameRows) {
    take();
  } else {
    beginResetModel();
    // The swap has to happen between the two reset calls, so that views never see a row count they
    // were not told about.
    take();
    endResetModel();
  }
  // Handed to the worker a turn later: starting a pool thread (a new one once the idle
  // ones have expired) took up to 7 ms inside the event that set the rows, on a machine
  // whose other threads held the process's memory map.
  if (!sameList && !m_lowerNamesMade && m_products.size() >= kNamesOnWorker) {
    // If the list is replaced twice before the event loop turns, the first timer holds an older
    // generation and stops.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
      if (generation != m_generation || m_lowerNamesMade) return;
      async::start(makeLowerNamesOnWorker(m_products, generation), QStringLiteral("Product names in lower case"));
    });
  }
  // An empty model has no first row to name in the signal.
  if (sameRows && !m_products.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// Fills the names on the calling thread. It is const so that const readers can call it, and it
// changes only this cache.
void ProductListModel::makeLowerNames() const {
  m_lowerNames = lowerNamesOf(m_products);
  m_lowerNamesMade = true;
}

// Takes the list by value, so the worker reads its own snapshot while the model is free to change.
QCoro::Task<void> ProductListModel::makeLowerNamesOnWorker(QList<Product> products, quint64 generation) {
  QPointer<ProductListModel> self(this);
  auto work = async::compute([products = std::move(products)] { return lowerNamesOf(products); });
  QStringList names = co_await std::move(work);
  // A search may have made them first, or the products changed meanwhile.
  if (!self || self->m_generation != generation || self->m_lowerNamesMade) co_return;
  self->m_lowerNames = std::move(names);
  self->m_lowerNamesMade = true;
}

void ProductListModel::setCategories(const QList<Category>& categories) {
  QHash<QString, QString> names;
  for (const Category& c : categories) {
    // The first category with an id wins; a later duplicate is ignored.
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
    case LowerNameRole: return lowerNameAt(index.row());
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
      // The stock text is fetched through the StockLabelRole case above, so the spoken words
      // cannot drift from the shown ones.
      return QStringList{p.name, categoryName(p.category), Formatters::currency(p.sellingPrice),
                         data(index, StockLabelRole).toString()}
          .join(QStringLiteral(", "));
    default: return {};
  }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
  // Starts from the base class's names, so the standard roles stay reachable by name.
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
