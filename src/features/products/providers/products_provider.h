#pragma once
// The active group's products and the application's product categories.
//
//   * `productsProvider`: ProductsNotifier, auto-disposed when nothing watches it and
//     rebuilt when the active group changes. Its state is the group's product list
//     (sorted by name after each fetch; local additions append). It starts from the
//     cache, fetches every 5 s in the foreground, and applies add, update, delete and
//     stock changes at once before telling the service.
//   * `categoriesProvider`: CategoriesNotifier, kept for the run; categories live in
//     memory only and are never fetched, cached or sent.
//
// The point of sale lowers stock for every sold line, without a request of its own
// (the sale itself tells the service):
//
//   auto& products = container.read(productsProvider);
//   for (const SaleItem& line : sale.items) products.adjustStock(line.productId, -line.quantity, false);
//
// A write that the service refuses or that fails is told through
// `events().writeFailed(sentence)`; the products screen shows it in a snack bar.
#include "data/models/category.h"
#include "data/models/product.h"
#include "data/repositories/record_notifier.h"
#include "features/products/services/products_api.h"

#include <QList>

#include <optional>

class ProductsNotifier : public records::StoredRecordNotifier<Product> {
 public:
  static constexpr qint64 kMaxStock = 999999;

  // Without a group id (none or empty) every operation changes the local lists only.
  ProductsNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                   std::chrono::milliseconds pollInterval = std::chrono::seconds(5));

  // Appends the product and posts it.
  void add(Product product);
  // Replaces the product with the same id (when listed) and puts it (always).
  void update(Product product);
  // Removes every product with the id and deletes it on the service.
  void deleteProduct(const QString& productId);
  // Changes the product's stock by `delta`, clamped to 0..999999. With `sync` the service
  // gets {"delta": delta}, the change that was asked for. An id that is not listed
  // changes nothing and sends nothing.
  void adjustStock(const QString& productId, qint64 delta, bool sync = true);

  // The product with the id in the current list.
  [[nodiscard]] std::optional<Product> find(const QString& productId) const;

 private:
  ProductsApi m_api;
};

class CategoriesNotifier : public state::StateNotifier<QList<Category>> {
 public:
  explicit CategoriesNotifier(DataStore* store);

  // Appends the category; names may repeat.
  void add(Category category);
  // Renames the category with the id, keeping its id and creation time; an unknown id
  // changes nothing.
  void rename(const QString& categoryId, const QString& name);
  // Removes every category with the id. Products keep the id and show "Unknown".
  void remove(const QString& categoryId);

  // The name of the first category with the id, or "Unknown".
  [[nodiscard]] static QString nameOf(const QList<Category>& categories, const QString& categoryId);

 private:
  void publish();

  DataStore* m_store;  // Not owned.
};

extern const state::Provider<ProductsNotifier> productsProvider;
extern const state::Provider<CategoriesNotifier> categoriesProvider;
