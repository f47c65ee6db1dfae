/*
 * Builds the labelled inputs of the product and stock forms and reads back what was typed. A field
 * made by moneyField carries its own error line, which readMoney fills or clears at each read,
 * whereas readWhole leaves the reporting to its caller.
 */
#include "features/products/presentation/widgets/form_fields.h"

#include "core/utils/money.h"
#include "shared/widgets/ui.h"

#include <QLabel>
#include <QLayout>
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
  // An accessible name that was set before the call wins over the caption.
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
  // Fifteen significant digits keep the rounding noise of a double out of the field: 0.1 + 0.2 is
  // shown as "0.3".
  QString text = QString::number(value, 'g', 15);
  // Text with an exponent stays as it is: 1e15 gives "1e+15", where an added ".0" would spoil the
  // number.
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

MoneyField moneyField(const QString& caption, const QString& objectName, const QString& text,
                      const QString& errorText, QWidget* parent) {
  MoneyField f;
  f.edit = lineEdit(objectName, text, {}, parent);
  f.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  f.box = labelled(caption, f.edit, parent);
  f.error = ui::label(QString(), ui::Text::Caption, ui::Tone::Error, f.box);
  f.error->setObjectName(objectName + QStringLiteral("Error"));
  f.error->setWordWrap(true);
  f.error->hide();
  f.box->layout()->addWidget(f.error);
  f.errorText = errorText;
  return f;
}

std::optional<double> readMoney(const MoneyField& field, double whenEmpty) {
  const QString text = field.edit->text().trimmed();
  const std::optional<double> amount = text.isEmpty() ? std::optional<double>(whenEmpty) : money::parse(text);
  field.error->setText(amount ? QString() : field.errorText);
  field.error->setVisible(!amount);
  // A changed property does not restyle a widget by itself, hence the repolish that follows.
  field.edit->setProperty("error", !amount);
  ui::repolish(field.edit);
  return amount;
}

std::optional<qint64> readWhole(const QString& text) {
  static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
  const QString t = text.trimmed();
  if (!kWhole.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  // Digits that pass the pattern can still overflow: 9223372036854775808 is one above the largest
  // qint64 and gives none.
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace formfields
