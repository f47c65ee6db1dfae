#pragma once
// "Add Stock: <name>" from the products screen: records goods received for one product
// through the stock-in list (stockInProvider), which then shows it, and raises the
// product's stock on screen.
//
// The service counts a recorded stock-in into the product's stock itself, so this dialog
// raises the local stock without sending an adjust-stock request (which would count the
// delivery twice). A refused or failed stock-in keeps the dialog open and says why.
#include "core/state/provider.h"
#include "data/models/product.h"
#include "features/products/presentation/widgets/form_fields.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

class AddStockDialog : public QWidget {
  Q_OBJECT
 public:
  AddStockDialog(state::ProviderContainer& container, Product product, QWidget* parent = nullptr);

  // Not closed by a click outside.
  static QCoro::Task<void> show(QWidget* context, state::ProviderContainer& container, Product product);

  [[nodiscard]] QPushButton* saveButton() const { return m_save; }
  [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }

 private:
  QCoro::Task<void> save();

  QPointer<state::ProviderContainer> m_container;
  Product m_product;
  QLineEdit* m_quantity;
  formfields::MoneyField m_buyingPrice;
  QLineEdit* m_unit;
  QPushButton* m_save;
  QPushButton* m_cancel;
};
