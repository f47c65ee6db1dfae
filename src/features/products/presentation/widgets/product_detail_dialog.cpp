/*
 * Shows one product's figures as rows of label and value and returns the action the user chose.
 * show puts the rows into a ResponsiveDialog with three buttons; Edit and Delete close it with
 * their choice as a number, which is turned back into a ProductDetailChoice after the wait.
 * Nothing is edited or deleted here, as the caller acts on the choice.
 */
#include "features/products/presentation/widgets/product_detail_dialog.h"

#include "core/utils/formatters.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/ui.h"

#include <QLabel>

namespace {

// The switch has no default, so a compiler can warn when StockState gains a value that is not
// handled here.
QString statusOf(const Product& p) {
  switch (stockStateOf(p)) {
    case StockState::Out: return QStringLiteral("Out of Stock");
    case StockState::Low: return QStringLiteral("Low Stock");
    case StockState::InStock: break;
  }
  return QStringLiteral("In Stock");
}

void addRow(QVBoxLayout* column, const QString& label, const QString& value, const QString& key) {
  auto* row = ui::row(ui::kGapLarge);
  auto* name = ui::label(label, ui::Text::Body, ui::Tone::Muted);
  ui::setPixelSize(name, 13);
  auto* shown = ui::label(value);
  // The key makes the value label findable by name: "stock" gives "detail_stock".
  shown->setObjectName(QStringLiteral("detail_") + key);
  ui::setPixelSize(shown, 13);
  ui::setWeight(shown, QFont::DemiBold);
  shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  shown->setWordWrap(true);
  row->addWidget(name);
  // The stretch gives the value all the width its caption leaves, and with word wrap a long
  // category name breaks into lines there.
  row->addWidget(shown, 1);
  column->addLayout(row);
}

}  // namespace

ProductDetailDialog::ProductDetailDialog(const Product& p, const QString& categoryName, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("productDetail"));
  auto* column = ui::column(10, this);
  addRow(column, QStringLiteral("Category"), categoryName, QStringLiteral("category"));
  addRow(column, QStringLiteral("Cost Price"), Formatters::currency(p.buyingPrice), QStringLiteral("cost"));
  addRow(column, QStringLiteral("Selling Price"), Formatters::currency(p.sellingPrice), QStringLiteral("price"));
  // Negative when the product sells below its cost: 80 against a cost of 100 is a profit of -20.
  addRow(column, QStringLiteral("Profit/Unit"), Formatters::currency(p.sellingPrice - p.buyingPrice),
         QStringLiteral("profit"));
  addRow(column, QStringLiteral("Margin"), Formatters::percent(p.margin()), QStringLiteral("margin"));
  addRow(column, QStringLiteral("Stock"), QStringLiteral("%1 %2").arg(p.quantity).arg(p.unit), QStringLiteral("stock"));
  addRow(column, QStringLiteral("Reorder Level"), QString::number(p.reorderLevel), QStringLiteral("reorder"));
  addRow(column, QStringLiteral("Status"), statusOf(p), QStringLiteral("status"));
}

// The product and the category name are taken by value because the coroutine outlasts the call
// that starts it, and the name is still needed for the title. The rows are filled once, so later
// changes to the product do not show in an open dialog.
QCoro::Task<ProductDetailChoice> ProductDetailDialog::show(QWidget* context, Product product, QString categoryName) {
  auto* content = new ProductDetailDialog(product, categoryName);
  auto* edit = ui::button(QStringLiteral("Edit"), ui::Button::Text, QStringLiteral("detailEditButton"));
  auto* remove = ui::button(QStringLiteral("Delete"), ui::Button::Text, QStringLiteral("detailDeleteButton"));
  remove->setProperty("tone", QStringLiteral("error"));
  auto* close = ui::button(QStringLiteral("Close"), ui::Button::Text, QStringLiteral("detailCloseButton"));
  QObject::connect(edit, &QPushButton::clicked, edit, [edit] { ResponsiveDialog::close(edit, int(ProductDetailChoice::Edit)); });
  QObject::connect(remove, &QPushButton::clicked, remove,
                   [remove] { ResponsiveDialog::close(remove, int(ProductDetailChoice::Delete)); });
  QObject::connect(close, &QPushButton::clicked, close, [close] { ResponsiveDialog::close(close); });
  const QList<QWidget*> actions{edit, remove, close};
  const QVariant result = co_await ResponsiveDialog::show(context, product.name, content, actions);
  // A dialog that ends without a value gives an invalid QVariant, whose toInt is 0. The check
  // keeps that from being taken for whichever choice has the number 0.
  co_return result.isValid() ? static_cast<ProductDetailChoice>(result.toInt()) : ProductDetailChoice::None;
}
