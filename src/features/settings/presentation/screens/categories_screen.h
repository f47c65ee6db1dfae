#pragma once
// "Categories": the application's product categories with the number of the active
// group's products in each; add, rename and delete. Categories live in memory only.
#include "core/state/provider.h"
#include "data/models/category.h"
#include "data/models/product.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

class CategoriesScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CategoriesScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

  // How many of the active group's products (the store's working list) carry the id.
  [[nodiscard]] static int productCount(const QList<Product>& products, const QString& categoryId);
  // "1 product", "0 products", "3 products".
  [[nodiscard]] static QString countText(int count);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  QCoro::Task<void> showAddEditDialog(std::optional<Category> category);
  QCoro::Task<void> confirmDelete(Category category);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_categoriesSub;
  QStackedWidget* m_body;
  QWidget* m_listHolder;
  QVBoxLayout* m_list;
};
