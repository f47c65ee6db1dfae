/*
 * Keeps the product list and the category list that the screens watch, and applies changes to
 * them. A product write changes the local list first through changeLocally() and then, if there is
 * an active group, hands the request to send() with a log prefix and a sentence for the user.
 * Fetching and polling are left to the base class, which is driven by the feed built here.
 * Categories take a shorter path: the store's list is edited and publish() sets it as the new
 * state.
 */
#include "features/products/providers/products_provider.h"

#include "core/providers/group_provider.h"

#include <limits>

namespace {

// The lambda holds its own copy of the ProductsApi, so the feed does not depend on the temporary
// the constructor passes in.
records::Feed<Product> productsFeed(const ProductsApi& api, std::chrono::milliseconds pollInterval) {
  records::Feed<Product> feed;
  feed.cacheName = QStringLiteral("products");
  feed.fetchFailureLog = QStringLiteral("Products fetch error: ");
  feed.pollInterval = pollInterval;
  feed.fetchAnswer = [api](QString groupId, QByteArray etag) {
    return api.fetchProductsAnswer(std::move(groupId), std::move(etag));
  };
  feed.read = &ProductsApi::readProducts;
  return feed;
}

// Compares against the limits before adding, because signed overflow is undefined. The result is
// then held to 0..kMaxStock: 5 - 8 gives 0, 999990 + 20 gives 999999. A negative stock from the
// service also ends at 0 or above: -5 + 3 gives 0.
qint64 clampedStock(qint64 quantity, qint64 delta) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  qint64 sum = 0;
  if (delta > 0 && quantity > kMax - delta) {
    sum = kMax;
  } else if (delta < 0 && quantity < kMin - delta) {
    sum = kMin;
  } else {
    sum = quantity + delta;
  }
  return std::clamp<qint64>(sum, 0, ProductsNotifier::kMaxStock);
}

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

}  // namespace

// The base class is built before m_api, so the feed gets a ProductsApi of its own. Polling starts
// in the body, when both are ready.
ProductsNotifier::ProductsNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                                   std::chrono::milliseconds pollInterval)
    : StoredRecordNotifier(store, &DataStore::products, &DataStore::productsByGroup,
                           productsFeed(ProductsApi(services.api), pollInterval), std::move(groupId), services),
      m_api(services.api) {
  startPolling();
}

// Searches state(), while the writes below look in working(). The result is a copy, so later
// changes to the list do not show in it.
std::optional<Product> ProductsNotifier::find(const QString& productId) const {
  for (const Product& p : state()) {
    if (p.id == productId) return p;
  }
  return std::nullopt;
}

// The local append copies the product, since the request and the failure sentence still need it.
void ProductsNotifier::add(Product product) {
  changeLocally([&product](QList<Product>& list) { list.append(product); });
  if (const auto g = activeGroup())
    send(m_api.addProduct(*g, product), QStringLiteral("Add product error: "),
         QStringLiteral("Could not add ") + quoted(product.name));
}

void ProductsNotifier::update(Product product) {
  // Skips the local change when no product has the id; the request goes out either way.
  const bool listed = std::any_of(working().cbegin(), working().cend(),
                                  [&product](const Product& p) { return p.id == product.id; });
  if (listed) {
    changeLocally([&product](QList<Product>& list) {
      for (Product& p : list) {
        if (p.id == product.id) p = product;
      }
    });
  }
  if (const auto g = activeGroup())
    send(m_api.updateProduct(*g, product), QStringLiteral("Update product error: "),
         QStringLiteral("Could not update ") + quoted(product.name));
}

void ProductsNotifier::deleteProduct(const QString& productId) {
  // The name is looked up before the removal, because the failure sentence needs it afterwards. An
  // id that is not listed stands in for its own name.
  QString name = productId;
  for (const Product& p : working()) {
    if (p.id == productId) name = p.name;
  }
  changeLocally([&productId](QList<Product>& list) {
    list.removeIf([&productId](const Product& p) { return p.id == productId; });
  });
  if (const auto g = activeGroup())
    send(m_api.deleteProduct(*g, productId), QStringLiteral("Delete product error: "),
         QStringLiteral("Could not delete ") + quoted(name));
}

void ProductsNotifier::adjustStock(const QString& productId, qint64 delta, bool sync) {
  const auto found = std::find_if(working().cbegin(), working().cend(),
                                  [&productId](const Product& p) { return p.id == productId; });
  if (found == working().cend()) return;
  // Name and quantity are taken out before changeLocally(), since changing the list can invalidate
  // `found`.
  const QString name = found->name;
  const qint64 quantity = clampedStock(found->quantity, delta);
  changeLocally([&productId, quantity](QList<Product>& list) {
    for (Product& p : list) {
      if (p.id == productId) p = p.copyWith(quantity);
    }
  });
  // The service gets the raw delta: with 3 in stock and a delta of -5, the list shows 0 and -5 is
  // sent.
  if (!sync) return;
  if (const auto g = activeGroup())
    send(m_api.adjustStock(*g, productId, delta), QStringLiteral("Stock sync error: "),
         QStringLiteral("Could not change the stock of ") + quoted(name));
}

// ---- CategoriesNotifier -----------------------------------------------------------------

CategoriesNotifier::CategoriesNotifier(DataStore* store) : StateNotifier(store->categories), m_store(store) {}

void CategoriesNotifier::add(Category category) {
  m_store->categories.append(std::move(category));
  publish();
}

void CategoriesNotifier::rename(const QString& categoryId, const QString& name) {
  // Looping over the non-const QList detaches it, so copies of the list made earlier keep the old
  // name. Only the first match is renamed, the same one that nameOf() finds.
  for (Category& c : m_store->categories) {
    if (c.id == categoryId) {
      c = c.copyWith(name);
      break;
    }
  }
  publish();
}

void CategoriesNotifier::remove(const QString& categoryId) {
  m_store->categories.removeIf([&categoryId](const Category& c) { return c.id == categoryId; });
  publish();
}

QString CategoriesNotifier::nameOf(const QList<Category>& categories, const QString& categoryId) {
  for (const Category& c : categories) {
    if (c.id == categoryId) return c.name;
  }
  return QStringLiteral("Unknown");
}

void CategoriesNotifier::publish() { setState(m_store->categories); }

// ---- Providers ------------------------------------------------------------------------

const state::Provider<ProductsNotifier> productsProvider{
    "products",
    [](state::Ref& ref) {
      // The group and the store are watched, so a change of either builds a new notifier. The poll
      // interval is only read, so a change to it does not.
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      DataStore* store = ref.watch(dataStoreProvider);
      return std::make_unique<ProductsNotifier>(store, groupId, records::servicesOf(ref),
                                                ref.read(records::pollIntervalProvider(QStringLiteral("products"))));
    },
    state::Lifetime::AutoDispose};

const state::Provider<CategoriesNotifier> categoriesProvider{
    "categories", [](state::Ref& ref) { return std::make_unique<CategoriesNotifier>(ref.watch(dataStoreProvider)); }};
