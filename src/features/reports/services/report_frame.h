#pragma once
// What the eight report documents share, internal to ReportPdfService: the palette, the
// page frame with its header and footer, stat cards, section titles, tables, cell texts,
// badges and the number, money and date texts.
#include "core/documents/document_node.h"
#include "core/documents/document_task.h"
#include "core/utils/clock.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

namespace reportframe {

using documents::Align;
using documents::NodePtr;

inline const QColor kPrimary{0x19, 0x76, 0xD2};
inline const QColor kSecondary{0x4C, 0xAF, 0x50};
inline const QColor kWarning{0xFF, 0x98, 0x00};
inline const QColor kError{0xEA, 0x6A, 0x60};
inline const QColor kTextDark{0x00, 0x00, 0x00};
inline const QColor kTextMid{0x30, 0x38, 0x46};
inline const QColor kBorder{0xB7, 0xC0, 0xCC};
inline const QColor kRowAlt{0xEE, 0xF3, 0xF8};

// One stat card: a caption and a figure already written as text.
struct Stat {
  QString label;
  QString value;
  QColor color;
};

struct Column {
  QString header;
  double weight;  // shares of the width, counted in tenths
  Align align;
};

// Four (or any number of) cards side by side, equal in width and height.
[[nodiscard]] NodePtr summaryRow(const std::vector<Stat>& stats);
// A heading kept on the page of what follows it.
[[nodiscard]] NodePtr sectionTitle(const QString& text);
// A table that breaks between rows with its head repeated; with no rows, a box saying
// "No data available" in its place.
[[nodiscard]] NodePtr table(const std::vector<Column>& columns, std::vector<std::vector<NodePtr>> rows);
[[nodiscard]] NodePtr cell(const QString& text, QColor color = kTextDark);
[[nodiscard]] NodePtr bold(const QString& text, QColor color = kTextDark);
[[nodiscard]] NodePtr badge(const QString& text, QColor color);
// The cells of one report's rows, each text of each kind made once: a thousand sales
// show a few dozen dates, products and prices, and the rows that show one share its
// node, which the table then places once for all of them.
class Cells {
 public:
  [[nodiscard]] NodePtr cell(const QString& text, QColor color = kTextDark);
  [[nodiscard]] NodePtr bold(const QString& text, QColor color = kTextDark);
  [[nodiscard]] NodePtr badge(const QString& text, QColor color);

 private:
  enum class Kind { cell, bold, badge };
  struct Key {
    Kind kind;
    QString text;
    QRgb color;
    friend bool operator==(const Key&, const Key&) = default;
    friend size_t qHash(const Key& key, size_t seed = 0) noexcept {
      return qHashMulti(seed, int(key.kind), key.text, key.color);
    }
  };
  NodePtr& slot(Kind kind, const QString& text, QColor color) { return m_nodes[{kind, text, color.rgba()}]; }
  QHash<Key, NodePtr> m_nodes;
};
// A paragraph of regular 9 pt text in the caption colour.
[[nodiscard]] NodePtr note(const QString& text);

// A column's share of a row: its weight in tenths, rounded (2.2 gives 22).
[[nodiscard]] int flexOf(double weight);

// "12,345".
[[nodiscard]] QString n(qint64 value);
// "KSh 1,234.50".
[[nodiscard]] QString c(double amount);
// The local date of a time in milliseconds since the epoch: "05 Mar 2025".
[[nodiscard]] QString d(qint64 ms);
[[nodiscard]] QString dDt(const QDateTime& at);
// "05 Mar 2025, 14:07".
[[nodiscard]] QString dt(const QDateTime& at);
// part / whole as a percentage with one decimal, "0%" when the whole is not above 0.
[[nodiscard]] QString share(double part, double whole);
// "Group: <group>  •  Role: <role>", the group "Varnok" when blank, no role part when blank.
[[nodiscard]] QString reportSubtitle(const QString& groupName, const QString& role);

// The report on A4 with 32 pt margins, the header (brand, title, subtitle, the time it
// was generated) and footer (the same time, "Page N of M") on every page, and the body
// flowing between them.
[[nodiscard]] QByteArray render(const QString& title, const QString& subtitle, const QDateTime& generatedAt,
                                const std::vector<NodePtr>& body);

// Runs `layout(generatedAt)` on a worker once the report's fonts are there, with the
// time taken now, on the application's thread.
template <class Layout>
QCoro::Task<QByteArray> produce(Layout layout) {
  return documents::produce(documents::Typeface::jakarta,
                            [layout = std::move(layout), generatedAt = clock_::now()] { return layout(generatedAt); });
}

}  // namespace reportframe
