#pragma once
// Small pieces the product and stock forms share: a labelled field, the plain decimal
// form a number is shown in, and the readers of typed numbers.
#include <QString>

#include <optional>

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
// A typed amount: none for empty, unreadable, "nan", "inf" and negative text.
[[nodiscard]] std::optional<double> readAmount(const QString& text);
// A typed whole number: none for anything but digits with an optional sign ("12.0" too).
[[nodiscard]] std::optional<qint64> readWhole(const QString& text);

}  // namespace formfields
