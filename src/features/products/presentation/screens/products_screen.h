#pragma once
// "Products": the active group's catalogue with a search field, three stock chips, one
// painted tile per product, the detail dialog with edit and delete, and the entries to
// the product form and the add-stock dialog. Ten thousand products scroll and filter
// without a pause: the list is a model over the state, filtered by a proxy.
//
// The shell builds it over turns (StagedBuild): the title bar with the screen, then the
// search field and chips, the list, and the lists watched a turn each, so that no turn of
// opening it holds the loop for a frame.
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
class QBoxLayout;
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
  enum class Build { AtOnce, OverTurns };

  explicit ProductsScreen(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);
  ~ProductsScreen() override;

  [[nodiscard]] ProductListModel* model() const { return m_model; }
  [[nodiscard]] ProductFilterModel* filter() const { return m_filter; }
  [[nodiscard]] PaddedListView* list() const { return m_list; }
  [[nodiscard]] ProductTileDelegate* delegate() const { return m_delegate; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The parts the screen is made of, in the order the eye and the keyboard meet them.
  void buildControls(QBoxLayout* controls);
  void buildList(QBoxLayout* root);
  void watchLists();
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

  // None until their part is built.
  ProductListModel* m_model = nullptr;        // Owned (child).
  ProductFilterModel* m_filter = nullptr;     // Owned (child).
  ProductTileDelegate* m_delegate = nullptr;  // Owned (child).
  StaggeredEntrance* m_entrance = nullptr;    // Owned (child).
  QLineEdit* m_search = nullptr;
  QPushButton* m_chips[3] = {};
  QStackedWidget* m_body = nullptr;
  PaddedListView* m_list = nullptr;
  EmptyState* m_empty = nullptr;
  QToolButton* m_fab = nullptr;
};
