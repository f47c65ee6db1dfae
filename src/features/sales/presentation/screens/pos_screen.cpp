/*
 * Shows the point of sale: a searchable product grid with the cart beside it in a wide window, or
 * behind a button that opens it as a bottom sheet in a narrow one. Grid and cart do not know each
 * other. A tap on a tile, a step button or a chosen customer changes cartProvider, and the
 * listeners on it redraw the cart's contents and the badge. The screen is made in one go or a
 * stage per turn; in the second case the grid is missing at first, so code that reaches for it
 * checks that it is there. A cart's parts have to be made in their given order, since the first
 * lays down the column the others join and the last starts the listeners.
 */
#include "features/sales/presentation/screens/pos_screen.h"

#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/formatters.h"
#include "core/utils/friendly_error.h"
#include "core/utils/responsive_utils.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/widgets/checkout_flow.h"
#include "features/sales/presentation/widgets/pos_product_filter.h"
#include "features/sales/presentation/widgets/pos_tile_delegate.h"
#include "features/sales/providers/cart_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/clear_button.h"
#include "shared/widgets/count_up_text.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

constexpr char32_t kSearchIcon = LineIcon::SearchNormal;
constexpr char32_t kCartIcon = LineIcon::ShoppingCart;
constexpr char32_t kCustomerIcon = LineIcon::User;
constexpr char32_t kChevron = LineIcon::ArrowRight2;
constexpr char32_t kEmptyCart = LineIcon::Bag;
constexpr char32_t kCreditIcon = LineIcon::Clock;
constexpr char32_t kCashIcon = LineIcon::MoneyRecive;

// The limit belongs to the narrow side: at 800 the cart is behind the button, at 801 it stands
// beside the grid.
constexpr int kNarrowUpTo = 800;

int windowWidthOf(const QWidget* w) { return ResponsiveUtils::windowWidth(w); }

// With Shift, Ctrl or another modifier held the key is no activation and goes on to the widget's
// usual handling.
bool isActivation(const QKeyEvent* event) {
  return event->modifiers() == Qt::NoModifier &&
         (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
}

// The settings' tax rate as the tax row names it: 16 for 16, 7.5 for 7.5.
QString ratePercent(double rate) {
  // The tolerance lets a rate that is whole but for rounding noise print without decimals:
  // 16.0000000001 gives "16". Other rates are printed with one decimal, so 8.04 reads "8.0".
  if (std::abs(rate - std::round(rate)) < 1e-9) return QString::number(qint64(std::round(rate)));
  return QString::number(rate, 'f', 1);
}

class VerticalDivider : public QWidget {
 public:
  explicit VerticalDivider(QWidget* parent = nullptr) : QWidget(parent) { setFixedWidth(1); }

 protected:
  // The colour is read at each paint, not when the widget is made, so the next repaint after a
  // theme change shows the new one.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().colors().outline);
  }
};

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  // A style sheet can select the line by this property. It is set before the frame is first
  // polished; set later, it would need a polish of its own to show.
  line->setProperty("divider", true);
  return line;
}

QLabel* iconLabel(char32_t code, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Colour and pixel ratio are fixed in the pixmap here. The parent's ratio is used because the
  // new label is not on a screen yet; without a parent it is 1.
  l->setPixmap(AppIcons::line(code).pixmap(size, color, parent ? parent->devicePixelRatioF() : 1.0));
  l->setFixedSize(size, size);
  return l;
}

// A row that is one big button: the customer row of the cart panel and the picker's
// entries. Tab reaches it; Enter or Space acts as a click.
class ClickableRow : public QFrame {
 public:
  explicit ClickableRow(std::function<void()> onClick, QWidget* parent = nullptr)
      : QFrame(parent), m_onClick(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  // Acts on the release and not the press, so dragging off the row before letting go cancels the
  // click. The callback comes last and nothing of the row is used after it: a picker entry's
  // callback closes the sheet the row is in.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick) m_onClick();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // A key that was acted on ends here. Others go to the base class, which ignores them, so that
    // a parent still gets them.
    if (isActivation(event) && m_onClick) {
      m_onClick();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onClick;
};

// ---- the product grid ----

class ProductGrid : public QWidget {
 public:
  // Called for products with stock on hand. It may stay empty, and a tap then does nothing.
  std::function<void(const Product&)> onProductTapped;

  ProductGrid(state::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productGrid"));
    auto* root = ui::column(0, this);
    root->setContentsMargins(0, 0, 0, 0);

    auto* controls = ui::column(ui::kGap);
    controls->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapLarge, ui::kGapSmall);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("posSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search products..."));
    m_search->setAccessibleName(QStringLiteral("Search products"));
    addClearButton(m_search);
    m_search->addAction(AppIcons::line(kSearchIcon).icon(), QLineEdit::LeadingPosition);
    controls->addWidget(m_search);

    m_chips = new ChipStrip(QStringLiteral("categoryChips"), this);
    controls->addWidget(m_chips);
    root->addLayout(controls);

    m_model = new ProductListModel(this);
    m_filter = new PosProductFilter(this);
    m_filter->setSourceModel(m_model);
    m_entrance = new StaggeredEntrance(Entrance::posGrid(), this);

    m_body = new QStackedWidget(this);
    m_view = new QListView(m_body);
    m_view->setObjectName(QStringLiteral("posProductGrid"));
    presetPosGrid(m_view);
    m_view->setModel(m_filter);
    m_delegate = new PosTileDelegate(m_view->viewport(), m_entrance, &NetworkImageLoader::instance(), this);
    m_view->setItemDelegate(m_delegate);
    // Installed once the delegate exists: a resize of the viewport leads to updateMetrics, which
    // reads the delegate's cell size. The view itself is watched too, for focus and keys.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_empty = ui::label(QStringLiteral("No products found"), ui::Text::Body, ui::Tone::Muted, m_body);
    m_empty->setObjectName(QStringLiteral("noProductsFound"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_view);
    m_body->addWidget(m_empty);
    root->addWidget(m_body, 1);

    connect(m_entrance, &StaggeredEntrance::frameChanged, m_view, [this] { m_entrance->repaintMoving(m_view); });
    // The filter changes before showBody, which counts the rows that passed it to choose between
    // the tiles and the "No products found" text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
      m_filter->setSearchText(text);
      showBody();
    });
    connect(m_delegate, &PosTileDelegate::tileClicked, this, [this](const QModelIndex& index) { tapped(index); });

    // The subscriptions come after the widgets, the model and the filter, since their callbacks
    // write to these.
    m_productsSub = container.listen(productsProvider, [this](ProductsNotifier& products) {
      // Read before the model is filled. The entrance plays when the list goes from nothing to
      // something; going from 40 products to 39 after a sale leaves the tiles where they are.
      const bool first = m_model->rowCount() == 0;
      m_model->setProducts(products.state());
      if (first) m_entrance->start(m_view, m_filter->rowCount());
      showBody();
    });
    m_categoriesSub = container.listen(categoriesProvider, [this](CategoriesNotifier& categories) {
      // The new list is stored first, because both the check of the chosen category and
      // rebuildChips go by m_categories.
      m_categories = categories.state();
      m_model->setCategories(m_categories);
      // A chosen category that is gone leaves nothing chosen but "All".
      if (m_filter->category() && std::none_of(m_categories.cbegin(), m_categories.cend(),
                                               [this](const Category& c) { return c.id == *m_filter->category(); }))
        m_filter->setCategory(std::nullopt);
      // Called directly, where choose() queues it: this runs from the provider's notice and not
      // from a chip's own click.
      rebuildChips();
      showBody();
    });
  }

  void focusSearch() { m_search->setFocus(Qt::OtherFocusReason); }
  // The search, the first of the grid that Tab reaches, and the tiles, the last.
  [[nodiscard]] QWidget* firstInTabOrder() const { return m_search; }
  [[nodiscard]] QWidget* lastInTabOrder() const { return m_view; }

  // The tiles' entrance from its start, for a screen that was out of sight while it came
  // together: its first rows had entered behind the picture of the screen before, and
  // the first paint drew them all.
  void restartEntrance() {
    // An entrance that has finished is not played again; one that is still under way begins anew
    // with the rows now passing the filter.
    if (m_entrance->isRunning()) m_entrance->start(m_view, m_filter->rowCount());
  }

  void updateMetrics() {
    const int window = windowWidthOf(this);
    // The steps go by the window: 599 gives 10, 600 gives 12 and 1200 gives 15. The outer half
    // below is the rounded-up one, as 15 / 2 is 7 in whole numbers: 15 - 7 = 8, while 12 gives 6.
    const int gap = window < 600 ? 10 : window < 1200 ? 12 : 15;
    // Half a gap around the grid and half around each card: a whole gap everywhere.
    const int outer = gap - gap / 2;
    m_body->setContentsMargins(outer, outer, outer, 0);
    // The view lays rows out as if its scroll bar were always there. Columns follow the
    // grid's own width: beside the cart, or inside the shell beside its rail, the window's
    // width would cram in columns the grid has no room for.
    const int bar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar());
    // maximumViewportSize is the viewport as if no scroll bar were shown, so taking the bar off
    // gives the same width whether or not it is visible now. Going by the current viewport, a bar
    // that comes and goes could switch the number of columns back and forth. With 900 and a bar of
    // 14 the result is 885.
    const int usable = m_view->maximumViewportSize().width() - bar - 1;
    const QSize size = PosTileDelegate::cellsFor(usable, gap).size;
    // Besides sparing a long list a new layout, this ends a loop: new margins or cells can resize
    // the viewport, which calls this method again through eventFilter. Once the size has settled,
    // that second call stops here.
    if (size == m_delegate->cellSize() && m_view->gridSize() == size) return;
    // Delegate and view get the same size, since one paints the cell that the other places. The
    // check above compares both, so a change to just one of them would be put right on the next
    // call.
    m_delegate->setCellSize(size, gap);
    m_view->setGridSize(size);
    m_view->doItemsLayout();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The resize is not swallowed: the view still gets it after the cells have been counted.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) updateMetrics();
    // A view entered by Tab may have no current tile, and the arrows, Enter and Space need one to
    // start from. The first visible tile becomes current; a tile chosen earlier keeps its place.
    if (watched == m_view && event->type() == QEvent::FocusIn && !m_view->currentIndex().isValid() &&
        m_filter->rowCount() > 0)
      m_view->setCurrentIndex(m_filter->index(0, 0));
    // Enter or Space on the tile the keyboard is on is a tap on it.
    if (watched == m_view && event->type() == QEvent::KeyPress && isActivation(static_cast<QKeyEvent*>(event))) {
      // tapped() takes an invalid index as no product, so this needs no check. The key is consumed
      // either way, which keeps the view from also using Enter or Space in its own manner.
      tapped(m_view->currentIndex());
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // To be called after whatever can change the filtered rows: the search, the category or the
  // products. It counts the filter's rows, not the model's, so a search without a match shows the
  // text even when there are products.
  void showBody() { m_body->setCurrentWidget(m_filter->rowCount() > 0 ? static_cast<QWidget*>(m_view) : m_empty); }

  void tapped(const QModelIndex& index) {
    // The index is one of the filter's, not of the model below it, which is why the filter looks
    // the product up. Mouse and keyboard both end here and so share the stock check.
    const Product* product = index.isValid() ? m_filter->productAt(index) : nullptr;
    // A product with nothing on hand does not react.
    if (product && product->quantity > 0 && onProductTapped) onProductTapped(*product);
  }

  // Replaces the whole strip. Which chip is checked is taken from the filter's category, so the
  // strip keeps no choice of its own that could differ from what the tiles show.
  void rebuildChips() {
    m_chips->clear();
    const auto addChip = [this](const QString& label, const QString& objectName, bool selected,
                                std::function<void()> action) {
      QPushButton* chip = m_chips->addChoice(label, objectName);
      chip->setChecked(selected);
      connect(chip, &QPushButton::clicked, this, [chip, action = std::move(action)] {
        chip->setChecked(true);  // the chosen chip stays chosen
        action();
      });
      return chip;
    };
    addChip(QStringLiteral("All"), QStringLiteral("categoryChipAll"), !m_filter->category(),
            [this] { choose(std::nullopt); });
    for (const Category& c : m_categories) {
      // With "All" chosen the category is an empty optional, which equals no id, so none of these
      // chips is checked.
      QPushButton* chip = addChip(c.name, QStringLiteral("categoryChip"), m_filter->category() == c.id,
                                  [this, id = c.id] { choose(id); });
      chip->setProperty("categoryId", c.id);
    }
    m_chips->finish();
    // Tab goes as the eye does: the search, the chips, then the tiles.
    QWidget* previous = m_search;
    // A new widget joins the tab chain at its end, so a fresh set of chips has to be threaded in
    // again, each after the one before. An item that holds no widget, such as a stretch, is passed
    // over. With two chips the chain is search, "All", the category, tiles.
    for (int i = 0; i < m_chips->row()->count(); ++i) {
      if (QWidget* chip = m_chips->row()->itemAt(i)->widget()) {
        QWidget::setTabOrder(previous, chip);
        previous = chip;
      }
    }
    QWidget::setTabOrder(previous, m_view);
  }

  // The filter and the body follow the click at once; the chips alone wait for the event loop. The
  // queued call is tied to this widget, so it is dropped if the grid is gone by then.
  void choose(std::optional<QString> category) {
    m_filter->setCategory(std::move(category));
    // Built anew after the click has been handled: the clicked chip is among those replaced.
    QMetaObject::invokeMethod(
        this, [this] { rebuildChips(); }, Qt::QueuedConnection);
    showBody();
  }

  QLineEdit* m_search;
  ChipStrip* m_chips;
  ProductListModel* m_model;
  PosProductFilter* m_filter;
  StaggeredEntrance* m_entrance;
  QStackedWidget* m_body;
  QListView* m_view;
  PosTileDelegate* m_delegate;
  QLabel* m_empty;
  QList<Category> m_categories;
  // Declared after m_categories, which a callback writes to, so the subscriptions are destroyed
  // before it. The child widgets go later still, in the base class.
  state::ProviderSubscription m_productsSub;
  state::ProviderSubscription m_categoriesSub;
};

// ---- the customer picker ----

class CustomerSearchSheet : public QWidget {
 public:
  // Has no parent of its own; the caller hands it to BottomSheet::open. The list is narrowed from
  // a copy of the customers kept here, so typing does not read the provider again.
  CustomerSearchSheet(state::ProviderContainer& container, std::function<void(const Customer&)> onChosen)
      : m_onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("customerPicker"));
    auto* root = ui::column(ui::kGap, this);
    root->setContentsMargins(ui::kGapLarge, ui::kGap, ui::kGapLarge, ui::kGapLarge);
    auto* title = ui::row(ui::kGap);
    title->addWidget(ui::label(QStringLiteral("Select Customer"), ui::Text::Subtitle), 1);
    auto* close = ui::iconButton(AppIcons::material(QStringLiteral("close")), QStringLiteral("Close"),
                                 QStringLiteral("closeCustomerPicker"), 16, this);
    title->addWidget(close);
    root->addLayout(title);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("customerSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or phone..."));
    m_search->setAccessibleName(QStringLiteral("Search customers by name or phone"));
    m_search->addAction(AppIcons::line(kSearchIcon).icon(), QLineEdit::LeadingPosition);
    root->addWidget(m_search);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // the entries take the focus
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("customerList"));
    // The layout is on the widget before setWidget, as QScrollArea asks; one added afterwards
    // would leave the contents without a proper size.
    m_rows = ui::column(0, m_list);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches the widget's background filling on.
    m_list->setAutoFillBackground(false);
    root->addWidget(m_scroll, 1);

    connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { render(); });
    m_customersSub = container.listen(customersProvider, [this](CustomersNotifier& customers) {
      m_customers = customers.state();
      render();
    });
  }

 private:
  // Makes the rows anew for each change of the search text or of the customers.
  void render() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
      // The old rows live on until control is back in the event loop, so a rebuild may start while
      // one of them is handling an event. The layout item has been taken out and belongs to this
      // loop, which deletes it. The stretch at the end is an item without a widget.
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    const QString query = m_search->text();
    const QString lower = query.toLower();
    for (const Customer& c : m_customers) {
      // The name is compared without regard to case, the phone with the text as typed: "AN" finds
      // "Joan", and "07" finds the phones that contain it. An empty text is contained in every
      // string, so it lists everyone. The text is not trimmed, so a space in it has to match as
      // well.
      if (!c.name.toLower().contains(lower) && !c.phone.contains(query)) continue;
      m_rows->addWidget(entry(c));
    }
    // The list widget is stretched to fill the view; this takes up the spare height, so that a few
    // rows stay at the top instead of spreading out.
    m_rows->addStretch(1);
  }

  QWidget* entry(const Customer& c) {
    // The row holds its own copy of the customer, as m_customers may be replaced while the row is
    // still there.
    auto* row = new ClickableRow(
        [this, c] {
          // The choice is passed on before the sheet closes, since m_onChosen belongs to the
          // widget being closed.
          if (m_onChosen) m_onChosen(c);
          BottomSheet::close(this);
        },
        m_list);
    row->setObjectName(QStringLiteral("customerEntry"));
    row->setProperty("customerId", c.id);
    auto* line = ui::row(ui::kGapMedium, row);
    line->setContentsMargins(ui::margins(ui::kGapSmall, ui::kGap));
    // A record may carry an empty name: the avatar then shows a neutral sign.
    const QString initial = c.name.trimmed().isEmpty() ? QStringLiteral("?") : c.name.trimmed().left(1).toUpper();
    auto* avatar = new QLabel(initial, row);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    avatar->setObjectName(QStringLiteral("customerAvatar"));
    line->addWidget(avatar);
    auto* text = ui::column(ui::kGapTiny);
    auto* name = ui::label(c.name, ui::Text::Body);
    ui::setWeight(name, QFont::Bold);
    text->addWidget(name);
    text->addWidget(ui::label(c.phone, ui::Text::Caption));
    line->addLayout(text, 1);
    return row;
  }

  std::function<void(const Customer&)> m_onChosen;
  QLineEdit* m_search;
  QScrollArea* m_scroll;
  QWidget* m_list;
  QVBoxLayout* m_rows;
  QList<Customer> m_customers;
  state::ProviderSubscription m_customersSub;
};

// ---- the cart panel ----

class TotalRow : public QWidget {
 public:
  TotalRow(const QString& label, const QString& amountName, QWidget* parent) : QWidget(parent) {
    auto* row = ui::row(ui::kGap, this);
    m_label = ui::label(label, ui::Text::Body, ui::Tone::Muted, this);
    m_amount = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, this);
    m_amount->setObjectName(amountName);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    row->addWidget(m_amount);
  }
  // The label is given with each amount because the tax row's label carries the rate, which the
  // settings can change.
  void set(const QString& label, double amount) {
    m_label->setText(label);
    m_amount->setText(Formatters::currency(amount));
  }
  [[nodiscard]] QLabel* labelWidget() const { return m_label; }

 private:
  QLabel* m_label;
  QLabel* m_amount;
};

// Its frame first, its contents with build(): beside the grid it is made whole on the
// screen's next turn.
class CartPanel : public QFrame {
 public:
  // Until the parts have been made the widget pointers below are unset, so neither render() nor
  // firstInTabOrder() may be called before then. The container is held by reference and must
  // outlive the panel. The two object names tell the panel beside the grid from the one in the
  // sheet.
  CartPanel(state::ProviderContainer& container, bool inSheet, QWidget* parent = nullptr)
      : QFrame(parent), m_container(container) {
    setObjectName(inSheet ? QStringLiteral("cartSheetPanel") : QStringLiteral("cartPanel"));
    setProperty("surface", true);
  }

  // Its contents a part at a time, in the order the eye reads them; build() makes them
  // all.
  [[nodiscard]] QList<std::function<void()>> parts() {
    return {[this] { buildHeader(); }, [this] { buildCustomerRow(); }, [this] { buildLines(); },
            [this] {
              // The listeners start with the last part, because render() writes to widgets of the
              // earlier parts too.
              buildTotals();
              watch();
            }};
  }
  void build() {
    for (const auto& part : parts()) part();
  }

  // Where Tab comes in: the header's Clear, then the customer, the lines and the two ways
  // to pay (renderLines).
  [[nodiscard]] QWidget* firstInTabOrder() const { return m_clear; }

 private:
  void buildHeader() {
    m_root = ui::column(0, this);
    QVBoxLayout* root = m_root;
    root->setContentsMargins(0, 0, 0, 0);

    // Header.
    auto* header = ui::row(ui::kGap);
    header->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapMedium, ui::kGapMedium);
    header->addWidget(iconLabel(kCartIcon, 22, AppTheme::current().colors().primary, this));
    m_title = ui::label(QString(), ui::Text::Subtitle, ui::Tone::Normal, this);
    m_title->setObjectName(QStringLiteral("cartTitle"));
    header->addWidget(m_title, 1);
    m_clear = ui::button(QStringLiteral("Clear"), ui::Button::Text, QStringLiteral("clearCartButton"), this);
    m_clear->setProperty("tone", QStringLiteral("error"));
    // Its room is kept while the cart is empty, so the header stays put when it comes.
    QSizePolicy keepRoom = m_clear->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keepRoom);
    header->addWidget(m_clear);
    root->addLayout(header);
    root->addWidget(divider(this));
  }

  void buildCustomerRow() {
    QVBoxLayout* root = m_root;
    auto* customer = new ClickableRow([this] { showCustomerSearch(); }, this);
    // Kept as the point from which renderLines starts the tab order.
    m_customerRow = customer;
    customer->setObjectName(QStringLiteral("cartCustomerRow"));
    auto* customerRow = ui::row(ui::kGapMedium, customer);
    customerRow->setContentsMargins(ui::margins(ui::kGapLarge, 10));
    auto* iconBox = new QLabel(customer);
    iconBox->setFixedSize(40, 40);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(
        AppIcons::line(kCustomerIcon).pixmap(20, AppTheme::current().colors().primary, devicePixelRatioF()));
    iconBox->setObjectName(QStringLiteral("cartCustomerIcon"));
    customerRow->addWidget(iconBox);
    auto* who = ui::column(ui::kGapTiny);
    who->addWidget(ui::label(QStringLiteral("Customer"), ui::Text::Caption, ui::Tone::Muted, customer));
    m_customer = ui::label(QString(), ui::Text::Body, ui::Tone::Normal, customer);
    m_customer->setObjectName(QStringLiteral("cartCustomerName"));
    ui::setWeight(m_customer, QFont::Bold);
    who->addWidget(m_customer);
    customerRow->addLayout(who, 1);
    customerRow->addWidget(iconLabel(kChevron, 18, AppTheme::current().colors().mutedText, customer));
    root->addWidget(customer);
    root->addWidget(divider(this));
  }

  // The lines, or the empty cart.
  void buildLines() {
    QVBoxLayout* root = m_root;
    m_body = new QStackedWidget(this);
    auto* empty = new QWidget(m_body);
    empty->setObjectName(QStringLiteral("emptyCart"));
    auto* emptyCol = ui::column(ui::kGap, empty);
    emptyCol->addStretch(1);
    emptyCol->addWidget(iconLabel(kEmptyCart, 56, AppTheme::current().colors().disabledText, empty), 0,
                        Qt::AlignHCenter);
    auto* emptyText = ui::label(QStringLiteral("Cart is empty"), ui::Text::Body, ui::Tone::Muted, empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    emptyCol->addStretch(1);
    m_lines = new QScrollArea(m_body);
    m_lines->setObjectName(QStringLiteral("cartLines"));
    m_lines->setFrameShape(QFrame::NoFrame);
    m_lines->setWidgetResizable(true);
    m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines->setFocusPolicy(Qt::NoFocus);  // its buttons take the focus
    m_lines->viewport()->setAutoFillBackground(false);
    // The order of these two counts: render() picks the page by number, 0 for the empty cart and 1
    // for the lines.
    m_body->addWidget(empty);
    m_body->addWidget(m_lines);
    root->addWidget(m_body, 1);
  }

  // The totals and the two ways to pay.
  void buildTotals() {
    QVBoxLayout* root = m_root;
    // The amounts and both buttons share this one widget, so render() hides them together when the
    // cart is empty.
    m_totals = new QWidget(this);
    m_totals->setObjectName(QStringLiteral("cartTotals"));
    auto* totals = ui::column(ui::kGap, m_totals);
    totals->setContentsMargins(ui::kGapLarge, 0, ui::kGapLarge, ui::kGapLarge);
    totals->addWidget(divider(m_totals));
    totals->addSpacing(ui::kGapSmall);
    m_subtotal = new TotalRow(QStringLiteral("Subtotal"), QStringLiteral("subtotalAmount"), m_totals);
    totals->addWidget(m_subtotal);
    m_tax = new TotalRow(QString(), QStringLiteral("taxAmount"), m_totals);
    m_tax->setObjectName(QStringLiteral("taxRow"));
    totals->addWidget(m_tax);
    totals->addWidget(divider(m_totals));
    auto* totalRow = ui::row(ui::kGap);
    auto* totalLabel = ui::label(QStringLiteral("Total"), ui::Text::Subtitle, ui::Tone::Normal, m_totals);
    totalRow->addWidget(totalLabel, 1);
    m_total = new CountUpText(0, QStringLiteral("KES "), QString(), 2, CountUpText::kDuration, m_totals);
    m_total->setObjectName(QStringLiteral("cartTotal"));
    m_total->setProperty("role", QStringLiteral("subtitle"));
    ui::setInk(m_total, AppTheme::current().colors().primary);
    totalRow->addWidget(m_total);
    totals->addLayout(totalRow);
    auto* buttons = ui::row(ui::kGap);
    m_credit = ui::button(QStringLiteral("Credit"), ui::Button::Outlined, QStringLiteral("creditButton"), m_totals);
    m_credit->setIcon(AppIcons::line(kCreditIcon).icon());
    m_pay = ui::button(QStringLiteral("Pay Now"), ui::Button::Primary, QStringLiteral("payNowButton"), m_totals);
    m_pay->setIcon(AppIcons::line(kCashIcon).icon(AppColors::white));
    // Stretches of 12 and 20 share the row as 3 to 5, as far as the buttons' minimum widths allow:
    // of 320 pixels, Credit gets 120 and Pay Now 200.
    buttons->addWidget(m_credit, 12);
    buttons->addWidget(m_pay, 20);
    totals->addLayout(buttons);
    root->addWidget(m_totals);
  }

  // The buttons do not touch the panel's labels. They change the cart or start a checkout, and
  // what the panel shows then comes from the listeners.
  void watch() {
    connect(m_clear, &QPushButton::clicked, this, [this] { m_container.read(cartProvider).clear(); });
    connect(m_credit, &QPushButton::clicked, this, [this] { CheckoutFlow::credit(this, m_container); });
    connect(m_pay, &QPushButton::clicked, this, [this] { CheckoutFlow::payNow(this, m_container); });

    m_cartSub = m_container.listen(cartProvider, [this](CartNotifier& cart) { render(cart.state()); });
    m_settingsSub = m_container.listen(settingsProvider, [this](SettingsNotifier& settings) {
      // Stored before render(), which reads the tax settings from this copy. The callback brings
      // no cart, so the current one is read from its provider.
      m_settings = settings.state();
      render(m_container.read(cartProvider).state());
    });
  }

  // Runs for a change of the cart or of the settings and writes the whole panel from the given
  // state, so nothing shown depends on what was there before.
  void render(const CartState& cart) {
    m_title->setText(QStringLiteral("Cart (") + QString::number(cart.itemCount()) + u')');
    m_clear->setVisible(!cart.isEmpty());
    m_customer->setText(cart.customerName.isEmpty() ? QStringLiteral("Select Customer") : cart.customerName);
    m_body->setCurrentIndex(cart.isEmpty() ? 0 : 1);
    m_totals->setVisible(!cart.isEmpty());
    renderLines(cart);
    m_subtotal->set(QStringLiteral("Subtotal"), cart.subtotal());
    // The row needs the setting and an actual tax: with tax switched on, a subtotal or a cart rate
    // of 0 still leaves it hidden.
    const bool taxed = m_settings.taxEnabled && cart.subtotal() * cart.taxRate > 0;
    m_tax->setVisible(taxed);
    if (taxed)
      m_tax->set(QStringLiteral("Tax (") + ratePercent(m_settings.taxRate) + QStringLiteral("%)"), cart.taxAmount());
    m_total->setValue(cart.total());
    // A credit sale needs a customer, so the button stays off until one is chosen. Pay Now has no
    // such condition here.
    m_credit->setEnabled(cart.hasCustomer());
  }

  void renderLines(const CartState& cart) {
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* col = ui::column(0, list);
    bool first = true;
    for (const SaleItem& item : cart.items) {
      // Dividers stand between lines, not around them: three lines get two.
      if (!first) col->addWidget(divider(list));
      first = false;
      col->addWidget(lineWidget(item, list));
    }
    col->addStretch(1);
    // Read before the swap, because setting a new widget takes the scroll area back to the top.
    // Put back afterwards, the position keeps a long cart from jumping when a quantity is changed;
    // if the list has become shorter, the bar limits the value to its new end.
    const int scroll = m_lines->verticalScrollBar()->value();
    delete m_lines->takeWidget();
    m_lines->setWidget(list);
    m_lines->verticalScrollBar()->setValue(scroll);
    // Tab goes from the customer through the lines' buttons to the two ways to pay.
    QWidget* previous = m_customerRow;
    // The buttons come in the order they were made, line by line with minus before plus. They are
    // new after each render, so the chain has to be laid again each time.
    for (QToolButton* button : list->findChildren<QToolButton*>()) {
      QWidget::setTabOrder(previous, button);
      previous = button;
    }
    // In an empty cart there are no step buttons, and the chain goes straight from the customer
    // row to Credit.
    QWidget::setTabOrder(previous, m_credit);
    QWidget::setTabOrder(m_credit, m_pay);
  }

  QWidget* lineWidget(const SaleItem& item, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("cartLine"));
    w->setProperty("lineId", item.id);
    auto* row = ui::row(ui::kGap, w);
    row->setContentsMargins(ui::kGapLarge, ui::kGap, ui::kGapMedium, ui::kGap);
    auto* text = ui::column(ui::kGapTiny);
    auto* name = ui::label(item.productName, ui::Text::Body, ui::Tone::Normal, w);
    ui::setWeight(name, QFont::Bold);
    name->setWordWrap(true);
    text->addWidget(name);
    text->addWidget(ui::moneyLabel(Formatters::currency(item.unitPrice), ui::Text::Caption, ui::Tone::Muted, w));
    row->addLayout(text, 1);
    // Copied for the handlers, which run long after the reference to the item has served its turn.
    const QString id = item.id;
    const qint64 quantity = item.quantity;
    auto* minus = stepButton(QStringLiteral("remove"), QStringLiteral("decreaseButton"), w);
    // The handler sends the shown quantity less one, not a step: at 3 it asks for 2. That holds
    // because a cart change makes the lines anew with the new figure. At 1 it asks for 0 and
    // leaves the meaning of that to the cart.
    connect(minus, &QToolButton::clicked, this,
            [this, id, quantity] { m_container.read(cartProvider).updateQuantity(id, quantity - 1); });
    row->addWidget(minus);
    auto* count = ui::label(QString::number(quantity), ui::Text::Body, ui::Tone::Normal, w);
    count->setObjectName(QStringLiteral("lineQuantity"));
    count->setAlignment(Qt::AlignCenter);
    // Room for more than one digit, so the buttons need not shift when 9 becomes 10.
    count->setMinimumWidth(24);
    row->addWidget(count);
    auto* plus = stepButton(QStringLiteral("add"), QStringLiteral("increaseButton"), w);
    connect(plus, &QToolButton::clicked, this,
            [this, id, quantity] { m_container.read(cartProvider).updateQuantity(id, quantity + 1); });
    row->addWidget(plus);
    // The line's amount before tax: three at 150 give 450.
    auto* amount = ui::moneyLabel(Formatters::currency(item.unitPrice * double(item.quantity)), ui::Text::Body,
                                  ui::Tone::Normal, w);
    amount->setObjectName(QStringLiteral("lineAmount"));
    ui::setWeight(amount, QFont::Bold);
    // A shared least width with the text to the right lines the amounts up under one another.
    amount->setMinimumWidth(80);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount);
    return w;
  }

  static QToolButton* stepButton(const QString& icon, const QString& name, QWidget* parent) {
    return ui::iconButton(AppIcons::material(icon), {}, name, 18, parent);
  }

  void showCustomerSearch() {
    // The callback holds the container and not this panel, because the picker is opened on the
    // window and may outlast the panel. The chosen name comes back to the panel through the cart's
    // listener.
    auto* picker = new CustomerSearchSheet(m_container, [container = &m_container](const Customer& c) {
      container->read(cartProvider).setCustomer(c.id, c.name);
    });
    BottomSheet::Options options;
    options.initialFraction = 0.7;
    options.minFraction = 0.5;
    options.maxFraction = 0.95;
    options.background = AppTheme::current().colors().background;
    // Opened on the window, so that the sheet is not confined to the narrow panel.
    BottomSheet::open(window(), picker, options);
  }

  state::ProviderContainer& m_container;
  // What render() goes by; it holds the defaults until the settings' listener has run.
  AppSettings m_settings;
  QVBoxLayout* m_root = nullptr;
  QLabel* m_title;
  QPushButton* m_clear;
  QLabel* m_customer;
  QWidget* m_customerRow;
  QStackedWidget* m_body;
  QScrollArea* m_lines;
  QWidget* m_totals;
  TotalRow* m_subtotal;
  TotalRow* m_tax;
  CountUpText* m_total;
  QPushButton* m_credit;
  QPushButton* m_pay;
  state::ProviderSubscription m_cartSub;
  state::ProviderSubscription m_settingsSub;
};

}  // namespace

// The divider and the cart's frame are made here in either mode. AtOnce also fills them and makes
// the grid before the constructor returns; otherwise these steps are queued and the screen can be
// shown before they are done.
PosScreen::PosScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("posScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);

  m_bar = new QWidget(this);
  m_bar->setObjectName(QStringLiteral("posAppBar"));
  auto* bar = ui::row(ui::kGap, m_bar);
  bar->setContentsMargins(ui::kGapLarge, ui::kGap, ui::kGap, 0);
  auto* title = ui::label(QStringLiteral("Point of Sale"), ui::Text::Title, ui::Tone::Normal, m_bar);
  title->setObjectName(QStringLiteral("posTitle"));
  bar->addWidget(title, 1);
  m_cartButton =
      ui::iconButton(AppIcons::line(kCartIcon), QStringLiteral("Cart"), QStringLiteral("posCartButton"), 24, m_bar);
  m_cartButton->setFixedSize(44, 44);
  // The badge is a bare child of the button, outside any layout, so the cart's listener places it
  // by hand.
  m_badge = new QLabel(m_cartButton);
  m_badge->setObjectName(QStringLiteral("posCartBadge"));
  m_badge->setAlignment(Qt::AlignCenter);
  m_badge->setMinimumSize(18, 18);
  bar->addWidget(m_cartButton);
  root->addWidget(m_bar);

  auto* body = ui::row(0);
  const auto makeGrid = [this, body] {
    auto* grid = new ProductGrid(m_container, this);
    grid->onProductTapped = [this](const Product& p) { m_container.read(cartProvider).addProduct(p); };
    // Kept as a plain widget pointer. The casts to ProductGrid elsewhere rely on this line storing
    // nothing else in it.
    m_grid = grid;
    // Put in at the front because the divider and the panel are in the row by the time this runs.
    // The panel's width is fixed, so the grid takes up what is left.
    body->insertWidget(0, grid, 3);
    // After the bar's cart button, however many widgets were made in between.
    QWidget::setTabOrder(m_cartButton, grid->firstInTabOrder());
  };
  m_divider = new VerticalDivider(this);
  body->addWidget(m_divider);
  // The panel's frame holds its room from the start, so the grid's columns are counted
  // once, at the width they keep.
  auto* panel = new CartPanel(container, false, this);
  m_panel = panel;
  body->addWidget(m_panel);
  root->addLayout(body, 1);
  // Made after the grid, the panel's controls come after the tiles as the eye reads them,
  // however many widgets were made in between.
  const auto ordered = [this, panel] {
    // Needs both the grid and the panel's header: before these are made, one pointer is null and
    // the other unset.
    QWidget::setTabOrder(static_cast<ProductGrid*>(m_grid)->lastInTabOrder(), panel->firstInTabOrder());
  };
  if (build == Build::AtOnce) {
    makeGrid();
    panel->build();
    ordered();
    // Set before the relayout at the end of the constructor, which shows the panel on the strength
    // of it.
    m_panelFilled = true;
  } else {
    // Filled hidden, a part a turn, each polished in its turn, and shown whole: what is
    // made inside a shown widget would come in on later turns, one widget at a time.
    panel->hide();
    auto* staged = new StagedBuild(this);
    // The grid on a turn of its own: with a long list and its chips it was most of the tap.
    staged->then([this, makeGrid] {
      makeGrid();
      // A widget added to a parent that is already on show stays hidden until it is told to show,
      // so the grid is shown here. The relayout after it counts the cells for the first time.
      m_grid->show();
      relayout();
      // If the screen is not visible yet, showEvent moves the focus when it appears.
      if (isVisible()) static_cast<ProductGrid*>(m_grid)->focusSearch();
    });
    for (const auto& part : panel->parts()) {
      // The part is copied into its step, since the list it comes from is gone by the time the
      // step runs.
      staged->then([panel, part] {
        part();
        // The panel itself was polished before: its new parts are polished one by one.
        for (QWidget* made : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) made->ensurePolished();
      });
    }
    staged->then([this, ordered] {
      // The flag comes first, as relayout shows the panel by it; in a narrow window the panel
      // stays hidden although it is complete. The tab order waits until here because now both of
      // its ends exist.
      m_panelFilled = true;
      relayout();
      ordered();
      static_cast<ProductGrid*>(m_grid)->restartEntrance();
    });
  }

  connect(m_cartButton, &QToolButton::clicked, this, &PosScreen::showCartSheet);
  m_cartSub = m_container.listen(cartProvider, [this](CartNotifier& cart) {
    const qint64 count = cart.state().itemCount();
    m_badge->setText(QString::number(count));
    // Sized before it is moved, since its place is counted from the right edge: on the 44 wide
    // button a badge of 18 starts at 44 - 18 - 2 = 24, and a wider number starts further left.
    m_badge->adjustSize();
    m_badge->move(m_cartButton->width() - m_badge->width() - 2, 2);
    m_badge->setVisible(count > 0);
  });
  // The grid's cells wait for the screen's size: counted here, before the screen has it,
  // the first batch of a long list's rows was laid out twice in the tap that opens it,
  // once at a size it never shows.
  relayout(/*withGrid=*/false);
}

PosScreen::~PosScreen() = default;

// Makes a new panel for each opening, complete before the sheet takes it. It listens to the same
// cart as the panel beside the grid, so the two show the same contents.
void PosScreen::showCartSheet() {
  BottomSheet::Options options;
  options.initialFraction = 0.85;
  options.minFraction = 0.5;
  options.maxFraction = 0.95;
  auto* panel = new CartPanel(m_container, true);
  panel->build();
  BottomSheet::open(window(), panel, options);
}

void PosScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void PosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The layout goes by the window's width, which can have changed while this screen was hidden.
  relayout();
  // A cashier starts by typing what the customer asks for.
  if (m_grid) static_cast<ProductGrid*>(m_grid)->focusSearch();
}

// Gives one way to the cart for each width: the bar with its button when narrow, the divider and
// the panel when wide. It can be called at any stage of the build, since a panel not yet filled
// stays hidden and a missing grid is passed over.
void PosScreen::relayout(bool withGrid) {
  const int width = windowWidthOf(this);
  m_wide = width > kNarrowUpTo;
  m_bar->setVisible(!m_wide);
  m_divider->setVisible(m_wide);
  m_panel->setVisible(m_wide && m_panelFilled);
  m_panel->setFixedWidth(ResponsiveUtils::value(width, 300, 320, 340));
  // Comes last, because the bar, the divider and the panel decide how much room the grid has. If
  // the layout settles later, the viewport's resize has the cells counted again.
  if (withGrid && m_grid) static_cast<ProductGrid*>(m_grid)->updateMetrics();
}
