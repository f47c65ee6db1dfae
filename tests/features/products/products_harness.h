#pragma once
// The products and stock screens in a window of their own, over a scripted service (see
// RecordHarness): the active group starts as none, so nothing is sent unless a test makes
// a group active; the products come from the store.
#include "core/theme/app_fonts.h"
#include "core/utils/app_navigator.h"
#include "data/models/product.h"
#include "features/products/presentation/screens/products_screen.h"
#include "features/products/presentation/widgets/product_filter_model.h"
#include "features/products/presentation/widgets/product_tile_delegate.h"
#include "features/products/providers/products_provider.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/snack_bar.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"

#include <QTest>

#include <memory>

namespace productstest {

inline Product product(const QString& id, const QString& name, qint64 quantity = 20, qint64 reorder = 10,
                       const QString& category = {}) {
  return Product{.id = id, .name = name, .description = {}, .category = category, .code = {}, .buyingPrice = 80,
                 .sellingPrice = 100, .wholesalePrice = 0, .specialPrice = 0, .taxRate = 16, .quantity = quantity,
                 .reorderLevel = reorder, .imagePath = std::nullopt};
}

class ScreenHarness {
 public:
  explicit ScreenHarness(QSize size = QSize(1280, 800), std::optional<QString> group = std::nullopt) {
    container = h.container();
    RecordHarness::setGroup(*container, std::move(group));
    window = std::make_unique<AppNavigator>();
    window->resize(size);
    window->show();
  }
  ~ScreenHarness() {
    window.reset();
    container.reset();
  }

  template <class Screen>
  Screen* open() {
    auto* screen = new Screen(*container);
    window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    return screen;
  }
  // The content of the open dialog of that type, waiting for it.
  template <class Content>
  Content* dialog() {
    return testenv::waitFor<Content>(window.get());
  }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(window.get(), name);
  }
  [[nodiscard]] QString snack() const { return testenv::snackText(window.get()); }
  // Waits for the bar with `text`, or any bar when `text` is empty.
  [[nodiscard]] bool waitForSnack(const QString& text = {}) const {
    return QTest::qWaitFor([&] { return text.isEmpty() ? !snack().isEmpty() : snack() == text; });
  }

  static void clickTile(ProductsScreen* screen, int row, bool addStock = false) {
    screen->list()->scrollTo(screen->filter()->index(row, 0));
    const QRect rect = screen->list()->visualRect(screen->filter()->index(row, 0));
    const QPoint at = addStock ? screen->delegate()->addStockRect(rect).center() : rect.topLeft() + QPoint(90, 30);
    QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, at);
  }

  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
};

}  // namespace productstest
