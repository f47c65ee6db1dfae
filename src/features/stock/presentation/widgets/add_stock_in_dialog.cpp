/*
 * Builds the stock-in form and turns what was entered into one entry for the save callback.
 * Choosing a product keeps a copy of it in m_chosen and fills the prices and the unit from it; a
 * change of the products provider rebuilds the drop-down around that copy. The unit field drives
 * m_unitValue, which both the label beside the quantity and the saved entry use. Saving checks the
 * input, marks the button busy and waits for the callback, during which the dialog may go away.
 */
#include "features/stock/presentation/widgets/add_stock_in_dialog.h"

#include "core/utils/async.h"
#include "features/products/presentation/widgets/form_fields.h"
#include "features/products/providers/products_provider.h"
#include "shared/widgets/busy_button.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

AddStockInDialog::AddStockInDialog(state::ProviderContainer& container, OnSave onSave, QWidget* parent)
    : QWidget(parent), m_container(&container), m_onSave(std::move(onSave)) {
  setObjectName(QStringLiteral("addStockInDialog"));
  auto* column = ui::column(14, this);
  m_product = new QComboBox(this);
  m_product->setObjectName(QStringLiteral("stockInProductField"));
  m_product->setPlaceholderText(QStringLiteral("Select Product"));
  column->addWidget(formfields::labelled(QStringLiteral("Product"), m_product, this));

  m_quantity = formfields::lineEdit(QStringLiteral("stockInQuantityField"), {}, {}, this);
  // Only a hint to on-screen keyboards: letters can still be typed or pasted, so save() parses the
  // text itself.
  m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
  auto* quantityRow = new QWidget(this);
  auto* row = ui::row(ui::kGap, quantityRow);
  row->addWidget(m_quantity, 1);
  m_quantitySuffix = ui::label(m_unitValue, ui::Text::Body, ui::Tone::Muted);
  m_quantitySuffix->setObjectName(QStringLiteral("stockInQuantitySuffix"));
  row->addWidget(m_quantitySuffix);
  column->addWidget(formfields::labelled(QStringLiteral("Quantity"), quantityRow, this));
  // labelled() was given the row and not the line edit, so the edit gets its own name for screen
  // readers.
  m_quantity->setAccessibleName(QStringLiteral("Quantity"));

  m_buying = formfields::moneyField(QStringLiteral("Buying Price (KES)"), QStringLiteral("stockInBuyingPriceField"), {},
                                    QStringLiteral("Enter a valid buying price"), this);
  m_selling = formfields::moneyField(QStringLiteral("Selling Price (KES)"), QStringLiteral("stockInSellingPriceField"),
                                     {}, QStringLiteral("Enter a valid selling price"), this);
  column->addWidget(m_buying.box);
  column->addWidget(m_selling.box);
  m_unit = formfields::lineEdit(QStringLiteral("stockInUnitField"), m_unitValue, {}, this);
  column->addWidget(formfields::labelled(QStringLiteral("Unit (e.g. pcs, kg, litre)"), m_unit, this));

  // The two buttons are not placed in the column; saveButton() and cancelButton() hand them out.
  m_cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("stockInCancel"));
  m_save = ui::button(QStringLiteral("Save"), ui::Button::Primary, QStringLiteral("stockInSave"));
  BusyButton::attach(m_save);

  // textChanged also fires for setText(), so a chosen product's unit reaches m_unitValue the same
  // way as typing does. " kg " becomes "kg", and a blank field counts as "pcs", so the entry's
  // unit is never empty.
  connect(m_unit, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString trimmed = text.trimmed();
    m_unitValue = trimmed.isEmpty() ? QStringLiteral("pcs") : trimmed;
    m_quantitySuffix->setText(m_unitValue);
  });
  // activated fires for the user's choice and not for setCurrentIndex(). With currentIndexChanged,
  // refilling the list could overwrite prices the user has already edited.
  connect(m_product, &QComboBox::activated, this, [this](int index) {
    if (!m_container) return;
    const auto product = m_container->read(productsProvider).find(m_product->itemData(index).toString());
    if (product) onProductSelected(*product);
  });
  connect(m_cancel, &QPushButton::clicked, this, [this] { ResponsiveDialog::close(m_cancel); });
  connect(m_save, &QPushButton::clicked, this, [this] { async::start(save(), QStringLiteral("Save stock-in")); });
  // Subscribed after the widgets are made, because fillProducts() needs m_product.
  m_productsSub = container.listen(productsProvider, [this](ProductsNotifier&) { fillProducts(); });
}

void AddStockInDialog::fillProducts() {
  if (!m_container) return;
  const QList<Product>& products = m_container->read(productsProvider).state();
  // Clearing drops the selection too, so it is looked up again by id: the product may now be on
  // another row. findData() gives -1 for an id that is not listed, which selects nothing.
  m_product->clear();
  for (const Product& p : products) m_product->addItem(p.name, p.id);
  // The chosen product stays chosen while the list follows the provider.
  m_product->setCurrentIndex(m_chosen ? m_product->findData(m_chosen->id) : -1);
}

void AddStockInDialog::onProductSelected(const Product& product) {
  m_chosen = product;
  m_product->setCurrentIndex(m_product->findData(product.id));
  // Two decimals with a point in every locale: 99.5 is shown as 99.50.
  m_buying.edit->setText(QString::number(product.buyingPrice, 'f', 2));
  m_selling.edit->setText(QString::number(product.sellingPrice, 'f', 2));
  m_unit->setText(product.unit);
}

QCoro::Task<void> AddStockInDialog::save() {
  if (BusyButton::isBusy(m_save)) co_return;
  if (!m_chosen) {
    SnackBar::show(this, QStringLiteral("Please select a product"), SnackKind::Failure);
    co_return;
  }
  // Text that is no whole number becomes 0 and is turned down together with zero and negative
  // quantities.
  const qint64 quantity = formfields::readWhole(m_quantity->text()).value_or(0);
  if (quantity <= 0) {
    SnackBar::show(this, QStringLiteral("Enter a valid quantity"), SnackKind::Failure);
    co_return;
  }
  // Both prices are read before either is tested, so the second field is checked even when the
  // first one fails.
  const std::optional<double> buying = formfields::readMoney(m_buying, 0);
  const std::optional<double> selling = formfields::readMoney(m_selling, 0);
  if (!buying || !selling) co_return;
  StockInEntryForm entry{m_chosen->id, m_chosen->name, quantity, *buying, *selling, m_unitValue};
  QPointer<AddStockInDialog> self(this);
  BusyButton::setBusy(m_save, true);
  co_await m_onSave(QPointer<QWidget>(this), std::move(entry));
  // The dialog may have been destroyed during the wait, and m_save with it; only the local self
  // may be used until it is tested.
  if (self) BusyButton::setBusy(m_save, false);
}
