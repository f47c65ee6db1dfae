#pragma once
// The outbox acknowledgement marks of fetch answers on their way to being applied, by
// fetch number (RecordNotifier::fetchesSent()). Answers read on workers can overtake one
// another, so each list is laid over from the mark of its own request.
//
//   m_marks.add(order, outbox->acknowledgementMark());   // as the answer arrives
//   if (const auto mark = m_marks.take(appliedFetch())) ...  // as the list is applied
#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace records {

class FetchMarks {
 public:
  void add(quint64 order, qint64 mark) { m_marks.append({order, mark}); }

  // The mark of fetch `order`, if its answer is still on its way.
  [[nodiscard]] std::optional<qint64> of(quint64 order) const {
    for (const auto& [o, mark] : m_marks)
      if (o == order) return mark;
    return std::nullopt;
  }

  // Fetch `order`'s answer will not be applied.
  void drop(quint64 order) {
    m_marks.removeIf([order](const std::pair<quint64, qint64>& m) { return m.first == order; });
  }

  // The mark of fetch `applied`, the one being applied; the marks of it and of every older
  // fetch go, as those answers will not be applied now.
  [[nodiscard]] std::optional<qint64> take(quint64 applied) {
    const std::optional<qint64> mark = of(applied);
    m_marks.removeIf([applied](const std::pair<quint64, qint64>& m) { return m.first <= applied; });
    return mark;
  }

 private:
  QList<std::pair<quint64, qint64>> m_marks;
};

}  // namespace records
