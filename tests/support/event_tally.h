#pragma once
// Counts the events of some kinds that one object receives: a list that lays itself out
// and paints over and over, while nothing changes, is told from one that has come to rest.
//
//   testenv::EventTally busy(list->viewport(), {QEvent::Resize, QEvent::Paint});
//   QTest::qWait(300);  // nothing marks "it would have repeated by now"
//   QVERIFY(busy.count() <= 2);
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <initializer_list>
#include <vector>

namespace testenv {

class EventTally : public QObject {
 public:
  EventTally(QObject* watched, std::initializer_list<QEvent::Type> types) : m_watched(watched), m_types(types) {
    if (watched) watched->installEventFilter(this);
  }
  ~EventTally() override {
    if (m_watched) m_watched->removeEventFilter(this);
  }
  EventTally(const EventTally&) = delete;
  EventTally& operator=(const EventTally&) = delete;

  [[nodiscard]] int count() const { return m_count; }
  void reset() { m_count = 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_watched) {
      for (const QEvent::Type type : m_types) m_count += event->type() == type;
    }
    return false;
  }

 private:
  QPointer<QObject> m_watched;
  std::vector<QEvent::Type> m_types;
  int m_count = 0;
};

}  // namespace testenv
