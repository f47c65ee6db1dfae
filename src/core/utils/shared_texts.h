#pragma once
// One copy of each text that a large answer repeats. A shop's 50,000 sales lines name a
// few thousand products and customers, so a reader that passes each product name, id and
// buyer through one SharedTexts keeps each of them once rather than once a line (QString
// shares its characters between copies).
//
//   SharedTexts shared;
//   for (const Json& line : lines) {
//     Sale sale = read(line);
//     shared.share(sale.personName);
//   }
#include <QSet>
#include <QString>

#include <optional>

class SharedTexts {
 public:
  // Makes `text` the copy kept for its characters (keeping it, when it is the first).
  void share(QString& text) {
    if (text.isEmpty()) return;
    const auto it = m_kept.constFind(text);
    if (it != m_kept.cend())
      text = *it;
    else
      m_kept.insert(text);
  }
  void share(std::optional<QString>& text) {
    if (text) share(*text);
  }

 private:
  QSet<QString> m_kept;
};
