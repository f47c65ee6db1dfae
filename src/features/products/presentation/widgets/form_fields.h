#pragma once
// Small pieces the product and stock forms share: a labelled field, the plain decimal
// form a number is shown in, the money field and the readers of typed numbers.
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace formfields {

// A caption above a field, in a column of its own.
[[nodiscard]] QWidget* labelled(const QString& caption, QWidget* field, QWidget* parent = nullptr);
[[nodiscard]] QLineEdit* lineEdit(const QString& objectName, const QString& text, const QString& hint = {},
                                  QWidget* parent = nullptr);

// 250 -> "250.0", 12.5 -> "12.5": a real number always with its fraction.
[[nodiscard]] QString plainDecimal(double value);

// A field for an amount of money: the caption, the line edit and, under it, the line that
// says why what was typed is refused (hidden until then; named after the edit + "Error").
struct MoneyField {
  QWidget* box = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* error = nullptr;
  QString errorText;  // "Enter a valid cost price"
};
[[nodiscard]] MoneyField moneyField(const QString& caption, const QString& objectName, const QString& text,
                                    const QString& errorText, QWidget* parent);
// What a money field holds: nothing typed is `whenEmpty`, text that money::parse reads is
// that amount, and anything else ("12,50", "abc", "-5") is none, with the field's error
// shown under it. Never another amount in place of one that could not be read.
std::optional<double> readMoney(const MoneyField& field, double whenEmpty);

// A typed whole number: none for anything but digits with an optional sign ("12.0" too).
[[nodiscard]] std::optional<qint64> readWhole(const QString& text);

}  // namespace formfields
