#include "features/products/presentation/widgets/form_fields.h"

#include "core/utils/money.h"
#include "shared/widgets/ui.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace formfields {

QWidget* labelled(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = ui::column(6, box);
  auto* label = ui::label(caption, ui::Text::Caption);
  label->setBuddy(field);
  column->addWidget(label);
  column->addWidget(field);
  if (field->accessibleName().isEmpty()) field->setAccessibleName(caption);
  return box;
}

QLineEdit* lineEdit(const QString& objectName, const QString& text, const QString& hint, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(objectName);
  edit->setPlaceholderText(hint);
  return edit;
}

QString plainDecimal(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0.0");
  QString text = QString::number(value, 'g', 15);
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

std::optional<double> readAmount(const QString& text) { return money::parse(text); }

std::optional<qint64> readWhole(const QString& text) {
  static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
  const QString t = text.trimmed();
  if (!kWhole.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace formfields
