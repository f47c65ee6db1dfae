#pragma once
// The detail of one product: its figures as label and value rows, with "Edit", "Delete"
// (at once, without a question) and "Close".
#include "data/models/product.h"

#include <QCoroTask>
#include <QWidget>

enum class ProductDetailChoice { None, Edit, Delete };

class ProductDetailDialog : public QWidget {
  Q_OBJECT
 public:
  ProductDetailDialog(const Product& product, const QString& categoryName, QWidget* parent = nullptr);

  // Shown in a ResponsiveDialog titled with the product's name.
  static QCoro::Task<ProductDetailChoice> show(QWidget* context, Product product, QString categoryName);
};
