/*
 * Shows a small form for one product and, on save, records the delivery and raises the product's
 * stock. show wraps the form in a ResponsiveDialog and waits for it; the save button starts save,
 * which checks the fields and closes the dialog only after success. With an active group the
 * stock-in is posted first and the local stock follows, while without one adjustStock is the only
 * step.
 */
#include "features/products/presentation/widgets/add_stock_dialog.h"

#include "core/providers/group_provider.h"
#include "core/utils/async.h"
#include "features/products/presentation/widgets/form_fields.h"
#include "features/products/providers/products_provider.h"
#include "features/stock/providers/stock_provider.h"
#include "shared/widgets/busy_button.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QLineEdit>
#include <QTimer>

AddStockDialog::AddStockDialog(state::ProviderContainer& container, Product product, QWidget* parent)
    : QWidget(parent), m_container(&container), m_product(std::move(product)) {
  setObjectName(QStringLiteral("addStockDialog"));
  auto* column = ui::column(14, this);
  m_quantity = formfields::lineEdit(QStringLiteral("addStockQuantity"), QStringLiteral("1"), {}, this);
  // The hint only suggests an on-screen keyboard and refuses nothing; readWhole does the checking
  // in save.
  m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
  m_buyingPrice = formfields::moneyField(QStringLiteral("Buying Price"), QStringLiteral("addStockBuyingPrice"),
                                         formfields::plainDecimal(m_product.buyingPrice),
                                         QStringLiteral("Enter a valid buying price"), this);
  m_unit = formfields::lineEdit(QStringLiteral("addStockUnit"), m_product.unit, QStringLiteral("pcs, kg, litres..."),
                                this);
  column->addWidget(formfields::labelled(QStringLiteral("Quantity *"), m_quantity, this));
  column->addWidget(m_buyingPrice.box);
  column->addWidget(formfields::labelled(QStringLiteral("Unit"), m_unit, this));

  m_cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("addStockCancel"));
  m_save = ui::button(QStringLiteral("Add Stock"), ui::Button::Primary, QStringLiteral("addStockSave"));
  BusyButton::attach(m_save);
  connect(m_cancel, &QPushButton::clicked, this, [this] { ResponsiveDialog::close(m_cancel); });
  connect(m_save, &QPushButton::clicked, this, [this] { async::start(save(), QStringLiteral("Add stock")); });
  // Runs once the event loop is reached. The preset 1 is selected, so typing 5 gives 5 and not 15.
  QTimer::singleShot(0, m_quantity, [q = m_quantity] {
    q->setFocus(Qt::OtherFocusReason);
    q->selectAll();
  });
}

QCoro::Task<void> AddStockDialog::show(QWidget* context, state::ProviderContainer& container, Product product) {
  // The title has to be built before the product is moved into the form below.
  const QString title = QStringLiteral("Add Stock: ") + product.name;
  auto* content = new AddStockDialog(container, std::move(product));
  // The form creates the two buttons but hands them to the dialog as its actions, and keeps plain
  // pointers to them so that save can lock and unlock them.
  auto* dialog = new ResponsiveDialog(title, content, {content->cancelButton(), content->saveButton()});
  co_await ResponsiveDialog::show(context, dialog, false);
}

QCoro::Task<void> AddStockDialog::save() {
  if (BusyButton::isBusy(m_save) || !m_container) co_return;
  // Text that is no whole number, such as "12.5", and a number too large for 64 bits both become 0
  // here, and are refused together with zero and negative quantities.
  const qint64 quantity = formfields::readWhole(m_quantity->text()).value_or(0);
  if (quantity <= 0) {
    SnackBar::show(this, QStringLiteral("Enter a valid quantity"), SnackKind::Failure);
    co_return;
  }
  const QString typedUnit = m_unit->text().trimmed();
  const QString unit = typedUnit.isEmpty() ? m_product.unit : typedUnit;
  // Left empty, the delivery is at the product's own cost.
  const std::optional<double> buyingPrice = formfields::readMoney(m_buyingPrice, m_product.buyingPrice);
  // readMoney has already shown the reason under the field, so no further message is needed.
  if (!buyingPrice) co_return;

  // Everything used after the wait is copied first: the dialog may be gone by then.
  const Product product = m_product;
  QPointer<AddStockDialog> self(this);
  QPointer<state::ProviderContainer> container = m_container;
  BusyButton::setBusy(m_save, true);
  m_cancel->setEnabled(false);
  const std::optional<QString> groupId = container->read(activeGroupIdProvider);
  if (groupId && !groupId->isEmpty()) {
    QCoro::Task<std::optional<QString>> post = container->read(stockInProvider)
                                                   .addStockIn(NewStockIn{product.id, std::nullopt, quantity,
                                                                          *buyingPrice, product.sellingPrice, unit},
                                                               StockInFailureLog{QStringLiteral("Add stock error: "), true});
    // The result is the sentence that says what went wrong; none means that the stock-in was
    // recorded.
    const std::optional<QString> failure = co_await std::move(post);
    if (failure) {
      if (!self) co_return;
      // Unlocks both buttons and leaves the typed values in place, so the user can correct them or
      // try again.
      BusyButton::setBusy(m_save, false);
      m_cancel->setEnabled(true);
      SnackBar::show(this, QStringLiteral("Could not add stock to \"") + product.name + QStringLiteral("\": ") + *failure,
                     SnackKind::Failure);
      co_return;
    }
    // Only the container is checked here, not the dialog: the delivery is recorded by now, so the
    // stock on screen must rise even if the dialog has gone.
    if (!container) co_return;
    // The service has counted the delivery: raise the stock here only.
    container->read(productsProvider).adjustStock(product.id, quantity, false);
  } else {
    // Nothing was posted on this path, so the third argument keeps its default instead of false.
    // There was no wait either, so the container is still the one checked at the top.
    container->read(productsProvider).adjustStock(product.id, quantity);
  }
  if (!self) co_return;
  // The unit and the name are filled in by a single arg call, so a "%3" typed as part of the unit
  // is not replaced by the name.
  const QString message = QStringLiteral("Added %1 %2 to %3").arg(quantity).arg(unit, product.name);
  // Looked up while the form still belongs to it, before the dialog is closed.
  QWidget* window = this->window();
  ResponsiveDialog::close(this);
  SnackBar::show(window, message, SnackKind::Success);
}
