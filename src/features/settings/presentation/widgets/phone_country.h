#pragma once
// The phone number of a profile: the countries a number can be dialled from, the rules
// that split a stored number into its country and national part, and the picker that
// chooses a country from a searchable list.
//
//   phonecountry::isoFromDial("+971")            // "AE"; a code not known gives "KE"
//   phonecountry::nationalPart("254", "254712345678")   // "712345678"
//   phonecountry::storedNumber("+254", "0712 345 678")  // "254712345678"
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QListWidget;

namespace phonecountry {

struct Country {
  QString iso;   // "KE"
  QString dial;  // the digits without "+": "254"
  QString name;  // in English
};

// Every country offered, by English name.
[[nodiscard]] const QList<Country>& countries();
[[nodiscard]] std::optional<Country> byIso(const QString& iso);

// The country a stored dial code stands for: every "+" removed, then the table of the
// ten dial codes the profiles use; any other code gives "KE".
[[nodiscard]] QString isoFromDial(const QString& dialCode);
// What the phone field shows of a stored number: without the dial digits in front, else
// without a leading "0", else as stored.
[[nodiscard]] QString nationalPart(const QString& dialDigits, const QString& phone);
// The number to store for what was typed: the dial digits and the national number with
// its blanks and a leading "0" removed (the 0 stands for the dial code when dialled at
// home); none when nothing was typed.
[[nodiscard]] std::optional<QString> storedNumber(const QString& dialCode, const QString& typed);

}  // namespace phonecountry

// The searchable list of countries, shown over the window; it closes with the chosen
// country's ISO code, or with nothing.
class CountryPicker : public QFrame {
  Q_OBJECT
 public:
  explicit CountryPicker(QWidget* parent = nullptr);

  [[nodiscard]] static QCoro::Task<std::optional<QString>> choose(QWidget* over);
  [[nodiscard]] QSize sizeHint() const override { return {380, 520}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void filter(const QString& text);

  QLineEdit* m_search;
  QListWidget* m_list;
};
