/*
 * Builds the product catalogue screen and keeps it in step with the products and categories
 * providers. Rows go from ProductListModel through ProductFilterModel to the list view, so an
 * index that comes from the view is mapped back to the source before a product is read by it. The
 * three build parts must run in their order, since watchLists connects and fills what
 * buildControls and buildList have made. A new search text, stock filter, product state or size
 * ends in render, which chooses between the list and the empty state.
 */
#include "features/products/presentation/screens/products_screen.h"

#include "core/theme/app_icons.h"
#include "core/utils/async.h"
#include "core/utils/responsive_utils.h"
#include "features/products/presentation/widgets/add_stock_dialog.h"
#include "features/products/presentation/widgets/product_detail_dialog.h"
#include "features/products/presentation/widgets/product_form_dialog.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/presentation/widgets/product_tile_delegate.h"
#include "features/products/providers/products_provider.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/clear_button.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_add_button.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/row_actions.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

constexpr char32_t kProductIcon = LineIcon::Box1;

struct Chip {
  const char* label;
  const char* objectName;
  StockFilter filter;
  ui::Tone tone;
};

// The position in this table is shared with m_chips: chip i takes its label from kChips[i] and
// applies that entry's filter. The m_chips array and the loops that count to 3 have to change
// along with it.
const Chip kChips[] = {
    {"All", "chipAll", StockFilter::All, ui::Tone::Normal},
    {"Low Stock", "chipLow", StockFilter::Low, ui::Tone::Warning},
    {"Out of Stock", "chipOut", StockFilter::Out, ui::Tone::Error},
};

}  // namespace

ProductsScreen::ProductsScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("productsScreen"));
  setAttribute(Qt::WA_StyledBackground, true);

  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);

  // The bar: title and the "new product" action.
  auto* bar = ui::titleBar(QStringLiteral("Products"), QStringLiteral("productsTitle"));
  auto* add = ui::iconButton(AppIcons::material(QStringLiteral("add")), QStringLiteral("Add Product"),
                             QStringLiteral("addProductButton"), 24, this);
  bar->addWidget(add);
  root->addLayout(bar);
  // Connected here rather than in watchLists: showProductForm needs only the container, so the
  // button works before the later parts are built.
  connect(add, &QToolButton::clicked, this, [this] { async::start(showProductForm(std::nullopt), "Product form"); });
  // The search field and the chips.
  auto* controls = ui::column(ui::kGap);
  controls->setContentsMargins(ui::kGapLarge, ui::kGapSmall, ui::kGapLarge, ui::kGap);
  root->addLayout(controls);

  // Both models are made before any staged part, so model() and filter() are set once the
  // constructor returns, while list() and delegate() may be null until buildList has run.
  m_model = new ProductListModel(this);
  m_filter = new ProductFilterModel(this);
  m_filter->setSourceModel(m_model);

  // Built at once, in the shell's tap beneath the picture of what was there, the screen
  // and its first paint ran over a frame in some visits at a shop four times a real
  // one's size.
  StagedBuild::buildParts(
      this,
      {[this, controls] { buildControls(controls); }, [this, root] { buildList(root); }, [this] { watchLists(); }},
      build == Build::OverTurns);
}

void ProductsScreen::buildControls(QBoxLayout* controls) {
  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("productSearchField"));
  m_search->setPlaceholderText(QStringLiteral("Search products..."));
  m_search->setAccessibleName(QStringLiteral("Search products"));
  addClearButton(m_search);
  m_search->addAction(AppIcons::line(LineIcon::SearchNormal).icon(), QLineEdit::LeadingPosition);
  controls->addWidget(m_search);
  auto* chips = new ChipStrip(QStringLiteral("chipStrip"), this);
  for (int i = 0; i < 3; ++i) {
    m_chips[i] = chips->addChoice(QString::fromLatin1(kChips[i].label), QString::fromLatin1(kChips[i].objectName),
                                  kChips[i].tone);
  }
  chips->finish();
  controls->addWidget(chips);
}

void ProductsScreen::buildList(QBoxLayout* root) {
  // The list, or the empty state.
  m_body = new QStackedWidget(this);
  m_list = new PaddedListView(m_body);
  m_list->setObjectName(QStringLiteral("productList"));
  m_list->setModel(m_filter);
  m_delegate = new ProductTileDelegate(m_list->viewport(), nullptr, this);
  m_entrance = new StaggeredEntrance(Entrance::productsList(), this);
  m_delegate->setEntrance(m_entrance);
  m_list->setItemDelegate(m_delegate);
  RowActions::attach(m_list, m_delegate);
  connect(m_entrance, &StaggeredEntrance::frameChanged, m_list, [this] { m_entrance->repaintMoving(m_list); });
  presetList(m_list, {.selection = QAbstractItemView::SingleSelection});
  m_empty = new EmptyState(kProductIcon, QStringLiteral("No products found"),
                           QStringLiteral("Try adjusting your filters"), m_body);
  m_empty->setObjectName(QStringLiteral("productsEmptyState"));
  m_body->addWidget(m_list);
  m_body->addWidget(m_empty);
  // The stretch gives the list or the empty state the height that the title bar and the controls
  // leave.
  root->addWidget(m_body, 1);

  // A child of the screen that is put into no layout here, so it takes no room from the list.
  m_fab = new FloatingAddButton(QStringLiteral("Add Product"), this);
  m_fab->setObjectName(QStringLiteral("addProductFab"));
}

void ProductsScreen::watchLists() {
  for (int i = 0; i < 3; ++i)
    connect(m_chips[i], &QPushButton::clicked, this, [this, i] { setStockFilter(kChips[i].filter); });
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_filter->setSearchText(text);
    render();
  });
  connect(m_fab, &QToolButton::clicked, this, [this] { async::start(showProductForm(std::nullopt), "Product form"); });
  connect(m_delegate, &ProductTileDelegate::tileClicked, this, [this](const QModelIndex& index) {
    // productAt counts rows of the source, not of the view: when the filter hides source rows 0
    // and 1, the first tile shown may be source row 2. An invalid index has row -1 and is ignored.
    const int row = m_filter->mapToSource(index).row();
    if (row >= 0) async::start(showProductDetail(m_model->productAt(row)), QStringLiteral("Product detail"));
  });
  // Activating a row from the keyboard, as with Enter, opens the same detail dialog as a click on
  // its tile.
  connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
    const int row = m_filter->mapToSource(index).row();
    if (row >= 0) async::start(showProductDetail(m_model->productAt(row)), QStringLiteral("Product detail"));
  });
  connect(m_delegate, &ProductTileDelegate::addStockClicked, this, [this](const QModelIndex& index) {
    const int row = m_filter->mapToSource(index).row();
    if (row >= 0) async::start(showAddStockDialog(m_model->productAt(row)), QStringLiteral("Add stock"));
  });

  // The categories first: known before the rows come, they are not announced again over
  // every row (a change over tens of thousands of rows, which the filter checks row by row).
  m_categoriesSub = m_container.listen(
      categoriesProvider, [this](CategoriesNotifier& categories) { m_model->setCategories(categories.state()); });
  m_productsSub = m_container.listen(productsProvider, [this](ProductsNotifier& notifier) {
    follow(notifier);
    // The rows enter once, when the list first has any; later changes stand still.
    const bool first = m_filter->rowCount() == 0;
    // The row count above has to be read before this call, which may already put rows into the
    // filter.
    m_model->setProducts(notifier.state());
    if (first) m_entrance->start(m_list, m_filter->rowCount());
    render();
  });
  // Checks the All chip and runs render once, so that spacing, padding and the page shown are set
  // even if no product has arrived.
  setStockFilter(StockFilter::All);
  // Runs from the event loop, after this turn of building has ended. With the field as its
  // context, the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, m_search, [search = QPointer<QLineEdit>(m_search)] {
    if (search) search->setFocus(Qt::OtherFocusReason);
  });
}

// Ends the failure connection while the screen is still whole; QObject would drop it only in its
// own destructor, when the members of this class are already gone.
ProductsScreen::~ProductsScreen() { disconnect(m_failures); }

// Moves the writeFailed connection to the notifier now in use. The early return keeps repeated
// notifications from the same notifier from adding a connection each time, which would show one
// failure several times over. On a change the old connection goes first, so failures of the
// previous notifier no longer appear here.
void ProductsScreen::follow(ProductsNotifier& notifier) {
  if (m_followed == &notifier) return;
  disconnect(m_failures);
  m_followed = &notifier;
  m_failures = connect(&notifier.events(), &records::RecordEvents::writeFailed, this,
                       [this](const QString& sentence) { SnackBar::show(this, sentence, SnackKind::Failure); });
}

// The chips are set from the filter and not from the click, so clicking the chip already chosen
// leaves it checked, and exactly one of the three is checked afterwards.
void ProductsScreen::setStockFilter(StockFilter filter) {
  m_filter->setStockFilter(filter);
  for (int i = 0; i < 3; ++i) {
    m_chips[i]->setChecked(kChips[i].filter == filter);
  }
  render();
}

// A resize can arrive between two staged parts, before buildList has run. The delegate, the list
// and the empty state are made in the same call as m_body, so the one check covers them all.
void ProductsScreen::render() {
  if (!m_body) return;  // not built yet
  const int spacing = static_cast<int>(ResponsiveUtils::spacing(this));
  m_delegate->setSpacing(spacing);
  // With a padding of 16 the list gets 12 at the left and the right, while its bottom margin stays
  // the same at any width.
  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  // The list ends with room under its last row for the add button.
  m_list->setPadding(QMargins(padding - 4, 0, padding - 4, 72));
  // The count is the filter's, so the empty state stands both for a group without products and for
  // a search or chip that matches none.
  m_body->setCurrentWidget(m_filter->rowCount() == 0 ? static_cast<QWidget*>(m_empty) : m_list);
}

QString ProductsScreen::categoryNameOf(const Product& product) const {
  return CategoriesNotifier::nameOf(m_container.read(categoriesProvider).state(), product.category);
}

void ProductsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render();
}

// Waits for the choice made in the detail dialog, then acts on it. The screen may be destroyed
// during the wait, so self is checked before any member is used again. The product is a copy held
// by the coroutine: changes to the model meanwhile do not reach it, and Edit opens the form with
// the product as it was when the dialog opened.
QCoro::Task<void> ProductsScreen::showProductDetail(Product product) {
  QPointer<ProductsScreen> self(this);
  const ProductDetailChoice choice = co_await ProductDetailDialog::show(this, product, categoryNameOf(product));
  if (!self) co_return;
  if (choice == ProductDetailChoice::Edit) {
    co_await showProductForm(product);
  } else if (choice == ProductDetailChoice::Delete) {
    // Deleting by id does not depend on the row, which may have moved while the dialog was open.
    m_container.read(productsProvider).deleteProduct(product.id);
  }
}

// Without a product the form is for a new one: both add buttons pass none, and the Edit choice
// passes the product that was shown.
QCoro::Task<void> ProductsScreen::showProductForm(std::optional<Product> product) {
  co_await ProductFormDialog::show(this, m_container, std::move(product));
}

QCoro::Task<void> ProductsScreen::showAddStockDialog(Product product) {
  co_await AddStockDialog::show(this, m_container, std::move(product));
}
