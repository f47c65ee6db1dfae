/*
 * Shows the product categories as a column of cards, or a placeholder when there are none, and
 * lets the user add, rename and delete them. The constructor builds the fixed parts and then
 * listens to the categories provider, whose callback runs render() to rebuild the cards from
 * scratch. The dialogs are coroutines that wait for an answer and then change the provider, never
 * the cards themselves, so a change reaches the page through that same callback. Products refer to
 * a category by its id, which is what the counts compare.
 */
#include "features/settings/presentation/screens/categories_screen.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/responsive_utils.h"
#include "features/products/providers/products_provider.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_add_button.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QToolButton>

#include <algorithm>

namespace {

// The cards' pop-up menu: an action marked "destructive" reads in red. The theme's sheet
// names the menus' colours, over any palette an item is given, so the item is marked "on"
// (a state no item of a menu of plain actions has) and the sheet's rule for a card menu's
// item in that state gives the colour.
class CardMenu : public QMenu {
 public:
  explicit CardMenu(QWidget* parent) : QMenu(parent) { setProperty("cardMenu", true); }

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    // The base class fills the whole option, so the extra state has to be added after this call or
    // it would be overwritten.
    QMenu::initStyleOption(option, action);
    if (action && action->property("destructive").toBool()) option->state |= QStyle::State_On;
  }
};

// Below the button, right edges together, and inside the button's window: the button sits
// at the card's right end, so a menu hung from its left edge would run past the window.
QPoint menuPosition(QWidget* button, QMenu* menu) {
  // The menu has not been shown yet, so its size hint stands in for its real size.
  const QSize size = menu->sizeHint();
  // Aligns the right edges: with a button 30 wide and a menu 140 wide, the menu starts 110 to the
  // left of the button's left edge.
  QPoint at = button->mapToGlobal(QPoint(button->width() - size.width(), button->height()));
  const QRect window(button->window()->mapToGlobal(QPoint(0, 0)), button->window()->size());
  // QRect::right() is the last pixel inside, hence the + 1: in a window from 0 that is 400 wide, a
  // menu 140 wide may start at 260 at most. The inner max keeps the upper bound from falling below
  // the lower one when the menu is wider than the window, since std::clamp requires them in order.
  // The menu then starts at the window's left edge.
  at.setX(std::clamp(at.x(), window.left(), std::max(window.left(), window.right() + 1 - size.width())));
  // When the menu would pass the window's bottom it opens upwards instead, its lower edge on the
  // button's top.
  if (at.y() + size.height() > window.bottom() + 1) at.setY(button->mapToGlobal(QPoint(0, 0)).y() - size.height());
  return at;
}

constexpr char32_t kCategoryIcon = LineIcon::Category;

QString quoted(const QString& s) { return QStringLiteral("\"") + s + QStringLiteral("\""); }

}  // namespace

// Compares ids exactly, so a product whose category id belongs to no category adds to no card's
// count.
int CategoriesScreen::productCount(const QList<Product>& products, const QString& categoryId) {
  return static_cast<int>(std::count_if(products.begin(), products.end(),
                                        [&categoryId](const Product& p) { return p.category == categoryId; }));
}

QString CategoriesScreen::countText(int count) {
  return QString::number(count) + QStringLiteral(" product") + (count == 1 ? QString() : QStringLiteral("s"));
}

CategoriesScreen::CategoriesScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("categoriesScreen"));
  // A plain QWidget subclass does not paint a style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);

  auto* bar = ui::row(ui::kGap);
  bar->setContentsMargins(ui::kGapMedium, ui::kGapMedium, ui::kGapMedium, ui::kGap);
  auto* back = ui::iconButton(AppIcons::line(LineIcon::ArrowLeft2), QStringLiteral("Back"),
                              QStringLiteral("categoriesBackButton"), 22, this);
  connect(back, &QToolButton::clicked, this, [this] {
    // There may be no navigator around this widget, in which case the button does nothing.
    if (auto* nav = AppNavigator::of(this)) nav->popPage(this);
  });
  bar->addWidget(back);
  auto* title = ui::label(QStringLiteral("Categories"), ui::Text::Headline);
  title->setObjectName(QStringLiteral("categoriesTitle"));
  bar->addWidget(title, 1);
  root->addLayout(bar);

  m_body = new QStackedWidget(this);
  auto* empty = new QWidget(m_body);
  empty->setObjectName(QStringLiteral("categoriesEmptyState"));
  {
    auto* column = ui::column(ui::kGap, empty);
    column->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setPixmap(AppIcons::line(kCategoryIcon).pixmap(72, AppTheme::current().colors().mutedText));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* heading = ui::label(QStringLiteral("No categories yet"), ui::Text::Title);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* line = ui::label(QStringLiteral("Add categories to organize your products"), ui::Text::Body, ui::Tone::Muted);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    // With the stretch of 1 above, this puts the block above the middle: of 300 spare pixels, 100
    // go above it and 200 below.
    column->addStretch(2);
  }
  auto* scroll = new QScrollArea(m_body);
  scroll->setObjectName(QStringLiteral("categoriesList"));
  // Lets the holder follow the viewport's width, so the cards fill it and only their total height
  // scrolls.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_listHolder = new QWidget(scroll);
  m_listHolder->setObjectName(QStringLiteral("categoriesListHolder"));
  m_list = ui::column(ui::kGap, m_listHolder);
  scroll->setWidget(m_listHolder);
  // Both backgrounds are turned off so that the screen's own shows through. This must come after
  // setWidget(), which turns the holder's automatic fill on.
  scroll->viewport()->setAutoFillBackground(false);
  m_listHolder->setAutoFillBackground(false);
  // The order sets the page numbers render() switches between: 0 is the empty state, 1 the list.
  m_body->addWidget(empty);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  // Put in no layout, as it floats over the list; resizeEvent() keeps the space for it.
  auto* fab = new FloatingAddButton(QStringLiteral("Add Category"), this);
  fab->setObjectName(QStringLiteral("addCategoryButton"));
  connect(fab, &QToolButton::clicked, this,
          [this] { async::start(showAddEditDialog(std::nullopt), QStringLiteral("Add category")); });

  // Comes last because render() uses m_body, m_listHolder and m_list. Nothing else calls render(),
  // so the cards are built only through this callback.
  m_categoriesSub = m_container.listen(categoriesProvider, [this](CategoriesNotifier&) { render(); });
}

void CategoriesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  // The list ends with room under its last row for the add button.
  m_list->setContentsMargins(padding, ui::kGapSmall, padding, 88);
}

// Rebuilds the list from the current state. Only the categories are listened to; the products are
// read here to take the counts.
void CategoriesScreen::render() {
  const QList<Category> categories = m_container.read(categoriesProvider).state();
  const QList<Product> products = m_container.read(dataStoreProvider)->products;
  // takeAt() hands the layout item over, so it is deleted here. The closing stretch is an item
  // without a widget, hence the check. Cards go by deleteLater(), so one whose own signal is still
  // being handled stays valid until the event loop runs again.
  while (QLayoutItem* item = m_list->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  m_body->setCurrentIndex(categories.isEmpty() ? 0 : 1);
  const ThemeColors& colors = AppTheme::current().colors();
  for (const Category& category : categories) {
    auto* card = new QFrame(m_listHolder);
    card->setObjectName(QStringLiteral("categoryCard"));
    card->setProperty("card", true);
    card->setProperty("categoryId", category.id);
    auto* row = ui::row(ui::kGapLarge, card);
    row->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGap, ui::kGapMedium);
    auto* icon = new QLabel(card);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::line(kCategoryIcon).pixmap(22, colors.primary));
    icon->setObjectName(QStringLiteral("categoryIcon"));
    row->addWidget(icon);
    auto* text = ui::column(ui::kGapTiny);
    auto* name = ui::label(category.name, ui::Text::Subtitle);
    name->setObjectName(QStringLiteral("categoryName"));
    auto* count = ui::label(countText(productCount(products, category.id)), ui::Text::Caption);
    count->setObjectName(QStringLiteral("categoryCount"));
    text->addWidget(name);
    text->addWidget(count);
    row->addLayout(text, 1);
    auto* more = ui::iconButton(AppIcons::material(QStringLiteral("more_vert")), QStringLiteral("More"),
                                QStringLiteral("categoryMenuButton"), 22, card);
    // The menu is a child of its button, so it goes away with the card at the next render.
    auto* menu = new CardMenu(more);
    menu->setObjectName(QStringLiteral("categoryMenu"));
    QAction* edit = menu->addAction(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editCategoryAction"));
    edit->setData(QStringLiteral("edit"));
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("deleteCategoryAction"));
    remove->setData(QStringLiteral("delete"));
    remove->setProperty("destructive", true);
    connect(more, &QToolButton::clicked, menu, [more, menu] { menu->popup(menuPosition(more, menu)); });
    // The category is captured by value: the loop's reference ends with render(), while the action
    // may fire much later.
    connect(edit, &QAction::triggered, this,
            [this, category] { async::start(showAddEditDialog(category), QStringLiteral("Edit category")); });
    connect(remove, &QAction::triggered, this,
            [this, category] { async::start(confirmDelete(category), QStringLiteral("Delete category")); });
    row->addWidget(more);
    m_list->addWidget(card);
  }
  // Keeps the cards at the top when they do not fill the height.
  m_list->addStretch(1);
}

// Adds when `category` is empty, otherwise renames it. The parameter is taken by value so that it
// lives in the coroutine while the dialog is open.
QCoro::Task<void> CategoriesScreen::showAddEditDialog(std::optional<Category> category) {
  QPointer<CategoriesScreen> self(this);
  TextPrompt prompt{category ? QStringLiteral("Edit Category") : QStringLiteral("Add Category"),
                    QStringLiteral("Category Name"), category ? QStringLiteral("Update") : QStringLiteral("Add"),
                    category ? category->name : QString(), true};
  const QVariant name = co_await showTextPrompt(this, std::move(prompt));
  // The screen may have been destroyed while the dialog was open, and an invalid answer means no
  // name was given; either way nothing is changed.
  if (!self || !name.isValid()) co_return;
  auto& categories = m_container.read(categoriesProvider);
  if (category) {
    // Only the name changes. The id stays, so products that carry it still belong to the category.
    categories.rename(category->id, name.toString());
    SnackBar::show(this, QStringLiteral("Category updated"), SnackKind::Success);
  } else {
    categories.add(Category{.name = name.toString()});
    SnackBar::show(this, QStringLiteral("Category ") + quoted(name.toString()) + QStringLiteral(" added"),
                   SnackKind::Success);
  }
}

QCoro::Task<void> CategoriesScreen::confirmDelete(Category category) {
  QPointer<CategoriesScreen> self(this);
  // Counted before the dialog opens, so the question states the number as it was then: 0 gives the
  // plain question, 3 gives "This category has 3 product(s)...".
  const int count = productCount(m_container.read(dataStoreProvider)->products, category.id);
  const QString message =
      count == 0 ? QStringLiteral("Are you sure you want to delete ") + quoted(category.name) + QStringLiteral("?")
                 : QStringLiteral(
                       "This category has %1 product(s). Deleting it will leave those products "
                       "uncategorized.")
                       .arg(count);
  QList<AlertAction> actions{{QStringLiteral("Cancel"), false},
                             {QStringLiteral("Delete"), true, AlertAction::Style::Destructive}};
  const QVariant choice =
      co_await showAlertDialog(this, QStringLiteral("Delete Category?"), message, std::move(actions));
  // An invalid answer converts to false, so only the value true carried by the "Delete" action
  // goes on.
  if (!self || !choice.toBool()) co_return;
  m_container.read(categoriesProvider).remove(category.id);
  SnackBar::show(this, quoted(category.name) + QStringLiteral(" deleted"), SnackKind::Success);
}
