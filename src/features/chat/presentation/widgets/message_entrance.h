#pragma once
// The messages' entrance: each message slides in from its side (the user's own from the
// right, others' from the left, 0.08 of the row's width) and fades in over 220 ms as it
// comes into view, the first twenty rows of the conversation 20 ms apart by their place
// in it, every later row at once. A row that leaves the view and comes back enters
// again.
//
// The rows in view are read from the view's geometry each time its viewport paints, so
// only the rows that have just come into view start, whatever part of the viewport a
// paint covers. The ticker that repaints them runs only while one of them still moves.
// With motion reduced nothing is tracked and every row stands in its place.
//
//   auto* entrance = new MessageEntrance(list);
//   delegate->setEntrance(entrance);  // paints each row at entrance->frame(row, own)
//   connect(entrance, &MessageEntrance::frameChanged, list->viewport(), qOverload<>(&QWidget::update));
#include "shared/widgets/animated_list_item.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QAbstractItemView;
class QTimer;

class MessageEntrance : public QObject {
  Q_OBJECT
 public:
  // Milliseconds on a steady clock; tests give their own.
  using Clock = std::function<std::chrono::milliseconds()>;

  // Watches `view`'s viewport; a child of the view.
  explicit MessageEntrance(QAbstractItemView* view);

  void setClock(Clock clock);
  // Where the row stands now; a row that is not entering stands settled.
  [[nodiscard]] Entrance::Frame frame(int row, bool ownMessage) const;
  // Whether the ticker runs (some row in view still moves).
  [[nodiscard]] bool isRunning() const;
  // The rows in view at the last paint (-1, -1 when none).
  [[nodiscard]] std::pair<int, int> rowsInView() const { return {m_first, m_last}; }

 Q_SIGNALS:
  void frameChanged();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void track();
  [[nodiscard]] bool moving(std::chrono::milliseconds now) const;
  [[nodiscard]] static std::chrono::milliseconds settlesAfter(int row);

  QPointer<QAbstractItemView> m_view;
  QElapsedTimer m_steady;
  Clock m_clock;
  QTimer* m_ticker;  // Owned (child).
  int m_first = -1;
  int m_last = -1;
  QHash<int, std::chrono::milliseconds> m_since;  // row in view -> when it came into view
};
