#pragma once
// "Products": the active group's catalogue with a search field, three stock chips, one
// painted tile per product, the detail dialog with edit and delete, and the entries to
// the product form and the add-stock dialog. Ten thousand products scroll and filter
// without a pause: the list is a model over the state, filtered by a proxy.
#include "core/state/provider.h"
#include "data/models/product.h"
#include "features/products/presentation/widgets/product_filter_model.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QWidget>

#include <optional>

class EmptyState;
class ProductFilterModel;
class ProductListModel;
class ProductTileDelegate;
class QLineEdit;
class PaddedListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class StaggeredEntrance;
class ProductsNotifier;

class ProductsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ProductsScreen(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~ProductsScreen() override;

  [[nodiscard]] ProductListModel* model() const { return m_model; }
  [[nodiscard]] ProductFilterModel* filter() const { return m_filter; }
  [[nodiscard]] PaddedListView* list() const { return m_list; }
  [[nodiscard]] ProductTileDelegate* delegate() const { return m_delegate; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setStockFilter(StockFilter filter);
  void render();
  void follow(ProductsNotifier& notifier);
  [[nodiscard]] QString categoryNameOf(const Product& product) const;

  QCoro::Task<void> showProductDetail(Product product);
  QCoro::Task<void> showProductForm(std::optional<Product> product);
  QCoro::Task<void> showAddStockDialog(Product product);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_productsSub;
  state::ProviderSubscription m_categoriesSub;
  ProductsNotifier* m_followed = nullptr;  // Not owned; the one whose failures we show.
  QMetaObject::Connection m_failures;

  ProductListModel* m_model;       // Owned (child).
  ProductFilterModel* m_filter;    // Owned (child).
  ProductTileDelegate* m_delegate; // Owned (child).
  StaggeredEntrance* m_entrance;   // Owned (child).
  QLineEdit* m_search;
  QPushButton* m_chips[3];
  QStackedWidget* m_body;
  PaddedListView* m_list;
  EmptyState* m_empty;
  QToolButton* m_fab;
};
