#pragma once
// "Add Stock In" of the stock screen: a product (from the products list, which may
// change while the dialog is open; the chosen one stays chosen), the quantity, the two
// prices and the unit. Save hands them to the callback and waits for it.
#include "core/state/provider.h"
#include "data/models/product.h"
#include "features/products/presentation/widgets/form_fields.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct StockInEntryForm {
  QString productId;
  QString productName;
  qint64 quantity = 0;
  double buyingPrice = 0;
  double sellingPrice = 0;
  QString unit;
};

class AddStockInDialog : public QWidget {
  Q_OBJECT
 public:
  // Gets the dialog (to close it when it is still shown) and the entry.
  using OnSave = std::function<QCoro::Task<void>(QPointer<QWidget> dialog, StockInEntryForm entry)>;

  AddStockInDialog(state::ProviderContainer& container, OnSave onSave, QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* saveButton() const { return m_save; }
  [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
  [[nodiscard]] std::optional<Product> chosen() const { return m_chosen; }
  // As choosing the product in the drop-down does.
  void onProductSelected(const Product& product);

 private:
  void fillProducts();
  QCoro::Task<void> save();

  state::ProviderSubscription m_productsSub;
  QPointer<state::ProviderContainer> m_container;
  OnSave m_onSave;
  std::optional<Product> m_chosen;
  QString m_unitValue = QStringLiteral("pcs");
  QComboBox* m_product;
  QLineEdit* m_quantity;
  QLabel* m_quantitySuffix;
  formfields::MoneyField m_buying;
  formfields::MoneyField m_selling;
  QLineEdit* m_unit;
  QPushButton* m_save;
  QPushButton* m_cancel;
};
