#pragma once
// "Add Product" / "Edit Product": the product's fields in three sections, the checks for
// required fields and names or codes already in use (the name is checked first), the
// picture (picked here and uploaded on save) and the "New Category" dialog.
//
// A local picture is opened and uploaded only when it was picked in this form; a local
// path that came with the product is kept as it is and never read. The save button
// ignores presses while a save or upload runs.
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
class QPlainTextEdit;
class QPushButton;
class QBoxLayout;

class ProductFormDialog : public QWidget {
  Q_OBJECT
 public:
  // The picture is chosen and uploaded through shared/widgets/image_upload.h (tests put
  // their own picker and uploader there).
  ProductFormDialog(state::ProviderContainer& container, std::optional<Product> product, QWidget* parent = nullptr);
  ~ProductFormDialog() override;

  // In a ResponsiveDialog with "Cancel" and "Add Product" / "Save Changes"; completes
  // when it closes.
  static QCoro::Task<void> show(QWidget* context, state::ProviderContainer& container, std::optional<Product> product);

  // True when the product was handed to the products notifier; otherwise a snack bar
  // said why and the form stays as it is.
  [[nodiscard]] QCoro::Task<bool> saveProduct();
  void pickImage();

  [[nodiscard]] QPushButton* saveButton() const { return m_save; }
  [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
  [[nodiscard]] const QString& productId() const { return m_productId; }
  [[nodiscard]] QString imageText() const { return m_imageText; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> onSavePressed();
  QCoro::Task<void> addCategory();
  void fillCategories();
  void setImageText(const QString& text);
  void showImage();
  void relayout();

  QPointer<state::ProviderContainer> m_container;
  std::optional<Product> m_product;
  QString m_productId;
  QString m_catId;
  double m_selectedTax = 16;
  QString m_imageText;
  QString m_pickedPath;  // the one local file this form may open and upload
  bool m_saving = false;
  state::ProviderSubscription m_categoriesSub;

  QLineEdit* m_name;
  QLineEdit* m_code;
  QComboBox* m_category;
  formfields::MoneyField m_cost;
  formfields::MoneyField m_price;
  QComboBox* m_tax;
  formfields::MoneyField m_wholesale;
  formfields::MoneyField m_special;
  QLineEdit* m_stock;
  QLineEdit* m_reorder;
  QPlainTextEdit* m_description;
  QPushButton* m_imageBox;
  QLabel* m_imagePreview;
  QLabel* m_imageHint;
  QWidget* m_imageActions;
  QPushButton* m_save;
  QPushButton* m_cancel;
  QList<QBoxLayout*> m_rows;
};
