#pragma once
// This device's money records laid over a list from the service, for a list whose figures
// are made of several records (a customer's debt, what a credit sale has been paid). The
// service's list holds only the records it had taken when it answered; the rest (still in
// the outbox, or acknowledged after the list's fetch left) are laid over it, oldest first,
// until a later list holds them. The overlay owns the whole of that:
//   * the outbox's acknowledgement mark of each fetch, kept by fetch number, since answers
//     read on workers can overtake one another and each is laid over from its own mark;
//   * the decision to ask again: an answer during whose fetch, or whose reading on a
//     worker, such a record was acknowledged may hold it or not, so it is dropped and the
//     list asked for again; and once the records laid over while still pending are all
//     answered (the service may have taken one before it made that list), once for them
//     all rather than once a record;
//   * the last list from the service (or the cache) with the mark it was laid over from,
//     so a record the service refuses stops counting at once: the list is laid over again
//     without it (recounted()); with no such list yet (started from the data store) it
//     asks for one;
//   * the reader mark in the outbox, so a list from the cache is laid over right after a
//     restart too.
//
// A notifier keeps one and calls it at each step of its fetch:
//
//   m_overlay.follow(outbox, group);                          // constructor
//   if (auto shown = m_overlay.fromCache(list, group)) ...     // a list from the cache
// or, for one laid over on a worker (StoredRecordNotifier::layOverFirst):
//   const auto laid = m_overlay.cacheLayer(group);             // its rows, on the event loop
//   m_overlay.shownFromCache(list, *laid);                     // once it is shown
//   const auto mark = m_overlay.leaving();                     // as the fetch leaves
//   if (!m_overlay.arrived(order, mark, answer.status, g)) ... // dropped: asked again
//   bool answerStillApplies(quint64 order) override { return m_overlay.stillApplies(order, g); }
//   if (auto shown = m_overlay.applied(appliedFetch(), records, g)) ...  // in fetched()
// or, for a list laid over on a worker (a record notifier's composition()):
//   const auto layer = m_overlay.layer(order, g);              // on the event loop
//   ... work: Setup::layOver's pure part over the list with layer->unseen (a worker)
//   m_overlay.shown(order, records, layer, g);                 // in show, as it is shown
//   m_overlay.unchanged(appliedFetch(), g);                    // in fetchedUnchanged()
//   if (m_overlay.outboxChanged(g)) if (auto list = m_overlay.recounted(g)) ...
//
// Outbox read failures are logged with the overlay's prefix and never thrown.
#include "core/services/record_outbox.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace records {

template <class R>
class MoneyOverlay {
 public:
  struct Setup {
    QString reader;      // the name the list keeps its outbox mark under
    QStringList kinds;   // the outbox kinds laid over the list
    QString failureLog;  // "Sales outbox read failed: "
    // `list` with `unseen` applied in order, on the event loop (it may read the
    // notifier's own rows too). A list laid over on a worker gets the same from a pure
    // function of what the notifier read beforehand (its composition()).
    std::function<QList<R>(QList<R> list, const QList<OutboxEntry>& unseen)> layOver;
    std::function<void()> askAgain;                // a fetch now
    std::function<void()> askAgainUnlessFetching;  // a fetch unless one is on its way
  };

  explicit MoneyOverlay(Setup setup) : m_setup(std::move(setup)) {}

  // Without an outbox (or a group) nothing is laid over and nothing asked again.
  void follow(RecordOutbox* outbox, const QString& groupId) {
    m_outbox = outbox;
    m_groupId = groupId;
    if (!m_outbox) return;
    try {
      m_refused = refusedIds(groupId);
    } catch (...) {
      logFailure();
    }
  }
  [[nodiscard]] bool following() const { return !m_outbox.isNull(); }

  // `list` from the cache laid over from the mark kept for it (as cacheLayer() reads it).
  // None when nothing was laid over.
  [[nodiscard]] std::optional<QList<R>> fromCache(QList<R> list, const QString& groupId) {
    const std::optional<Layer> laid = cacheLayer(groupId);
    if (!laid) return std::nullopt;
    keep(list, laid->mark, laid->unseen);
    return m_setup.layOver(std::move(list), laid->unseen);
  }

  // The mark a fetch leaves with; none without an outbox, or one that cannot be read.
  [[nodiscard]] std::optional<qint64> leaving() {
    if (!m_outbox) return std::nullopt;
    try {
      return m_outbox->acknowledgementMark();
    } catch (...) {
      logFailure();
      return std::nullopt;
    }
  }

  // Fetch `order`'s answer came with `status`. False when a record was acknowledged
  // while it was on its way: the answer may hold it or not, so it must not be applied,
  // and the list is asked for again.
  [[nodiscard]] bool arrived(quint64 order, std::optional<qint64> mark, int status, const QString& groupId) {
    if (!mark || (status != 200 && status != 304)) return true;
    if (acknowledgedSince(groupId, *mark)) {
      m_setup.askAgain();
      return false;
    }
    m_marks.append({order, *mark});
    return true;
  }

  // Asked just before fetch `order`'s list is applied, after its reading on a worker.
  [[nodiscard]] bool stillApplies(quint64 order, const QString& groupId) {
    const std::optional<qint64> mark = markOf(order);
    if (!mark || !acknowledgedSince(groupId, *mark)) return true;
    dropMark(order);
    m_setup.askAgain();
    return false;
  }

  // The service's `list` of fetch `applied` with what it cannot hold laid over it; none
  // when that fetch left without a mark (then the list is shown as it came).
  [[nodiscard]] std::optional<QList<R>> applied(quint64 applied, QList<R> list, const QString& groupId) {
    const std::optional<Layer> unseen = layer(applied, groupId);
    if (!unseen) {
      (void)takeMark(applied);
      return std::nullopt;
    }
    QList<R> laid = m_setup.layOver(list, unseen->unseen);
    shown(applied, std::move(list), unseen, groupId);
    return laid;
  }

  // What fetch `order`'s list is to be laid over with: the mark it left with and the rows
  // a list of that mark cannot hold, read now, so the work over the list may run on a
  // worker. None when it left without a mark or the outbox cannot be read (then the list
  // is shown as it came).
  struct Layer {
    qint64 mark = 0;
    QList<OutboxEntry> unseen;
  };

  // What a list from the cache is laid over with: the rows a list of the mark kept for it
  // cannot hold (the outbox's mark now, kept from now on, when none is), read now so the
  // work over the list may run on a worker. None without an outbox or when it cannot be
  // read (then the list is shown as it came).
  [[nodiscard]] std::optional<Layer> cacheLayer(const QString& groupId) {
    if (!m_outbox) return std::nullopt;
    try {
      const std::optional<qint64> kept = m_outbox->readerMark(m_setup.reader, groupId);
      const qint64 mark = kept ? *kept : m_outbox->acknowledgementMark();
      if (!kept) m_outbox->setReaderMark(m_setup.reader, groupId, mark);
      return Layer{mark, m_outbox->unseenSince(m_setup.kinds, groupId, mark)};
    } catch (...) {
      logFailure();
      return std::nullopt;
    }
  }

  // The list from the cache, `service`, is shown laid over from `laid` (what cacheLayer()
  // gave for it): it becomes the list a refusal is recounted from.
  void shownFromCache(QList<R> service, const Layer& laid) { keep(std::move(service), laid.mark, laid.unseen); }
  [[nodiscard]] std::optional<Layer> layer(quint64 order, const QString& groupId) {
    const std::optional<qint64> mark = markOf(order);
    if (!mark || !m_outbox) return std::nullopt;
    try {
      return Layer{*mark, m_outbox->unseenSince(m_setup.kinds, groupId, *mark)};
    } catch (...) {
      logFailure();
      return std::nullopt;
    }
  }

  // Fetch `order`'s list from the service, `service`, is shown now, laid over from
  // `laid` (what layer() gave for it): it becomes the list a refusal is recounted from.
  void shown(quint64 order, QList<R> service, const std::optional<Layer>& laid, const QString& groupId) {
    (void)takeMark(order);
    if (!laid || !m_outbox) return;
    keep(std::move(service), laid->mark, laid->unseen);
    try {
      m_outbox->setReaderMark(m_setup.reader, groupId, laid->mark);
    } catch (...) {
      logFailure();
    }
  }

  // The service said the list shown is still its own, now as of fetch `applied`; the mark
  // it left with, if any.
  std::optional<qint64> unchanged(quint64 applied, const QString& groupId) {
    const std::optional<qint64> mark = takeMark(applied);
    if (!mark) return std::nullopt;
    if (m_fromService) m_fromServiceMark = *mark;
    try {
      m_outbox->setReaderMark(m_setup.reader, groupId, *mark);
    } catch (...) {
      logFailure();
    }
    return mark;
  }

  // The outbox changed for the group. Asks again once the records laid over while still
  // pending are all answered; true when a record was refused since the last call, and the
  // list must be recounted.
  [[nodiscard]] bool outboxChanged(const QString& groupId) {
    if (!m_outbox || groupId != m_groupId) return false;
    try {
      if (laidOverAnswered(groupId)) m_setup.askAgainUnlessFetching();
      QSet<QString> now = refusedIds(groupId);
      const bool fresh = !(QSet<QString>(now).subtract(m_refused)).isEmpty();
      m_refused = std::move(now);
      return fresh;
    } catch (...) {
      logFailure();
      return false;
    }
  }

  // The last list from the service laid over again with what still counts; none without
  // such a list (started from the data store, whose list has the records laid over
  // already: only the service's tells what they leave), and then it asks for one.
  [[nodiscard]] std::optional<QList<R>> recounted(const QString& groupId) {
    if (!m_fromService) {
      m_setup.askAgain();
      return std::nullopt;
    }
    if (!m_outbox) return std::nullopt;
    try {
      return m_setup.layOver(*m_fromService, m_outbox->unseenSince(m_setup.kinds, groupId, m_fromServiceMark));
    } catch (...) {
      logFailure();
      return std::nullopt;
    }
  }

  // The last list from the service as it came, with what this device added to it since;
  // none before one came. And the mark it is laid over from.
  [[nodiscard]] std::optional<QList<R>>& serviceList() { return m_fromService; }
  [[nodiscard]] qint64 serviceMark() const { return m_fromServiceMark; }

 private:
  // `list` is the service's of `mark`, laid over with `unseen`.
  void keep(QList<R> list, qint64 mark, const QList<OutboxEntry>& unseen) {
    m_fromService = std::move(list);
    m_fromServiceMark = mark;
    m_pending.clear();
    for (const OutboxEntry& e : unseen)
      if (e.state == OutboxState::Pending) m_pending.insert(e.record.id);
    m_pendingMark = mark;
  }

  // Whether a record of the kinds was acknowledged after `mark`; a read failure is
  // logged and counts as none.
  bool acknowledgedSince(const QString& groupId, qint64 mark) {
    try {
      if (m_outbox->acknowledgementMark() == mark) return false;  // nothing at all since
      const QList<OutboxEntry> rows = m_outbox->unseenSince(m_setup.kinds, groupId, mark);
      return std::any_of(rows.cbegin(), rows.cend(),
                         [](const OutboxEntry& e) { return e.state != OutboxState::Pending; });
    } catch (...) {
      logFailure();
      return false;
    }
  }

  // True, once, when records were laid over while pending and none of them waits for an
  // answer any more: a shop's backlog sent after a time offline is answered row by row,
  // and asking for a long list after each would fetch it once a row. Throws OutboxError.
  bool laidOverAnswered(const QString& groupId) {
    if (m_pending.isEmpty()) return false;
    for (const OutboxEntry& e : m_outbox->unseenSince(m_setup.kinds, groupId, m_pendingMark))
      if (e.state == OutboxState::Pending && m_pending.contains(e.record.id)) return false;
    m_pending.clear();
    return true;
  }

  // Throws OutboxError.
  QSet<QString> refusedIds(const QString& groupId) {
    QSet<QString> ids;
    for (const QString& kind : m_setup.kinds) {
      for (const OutboxEntry& e : m_outbox->shown(kind, groupId))
        if (e.state == OutboxState::Refused) ids.insert(e.record.id);
    }
    return ids;
  }

  [[nodiscard]] std::optional<qint64> markOf(quint64 order) const {
    for (const auto& [o, mark] : m_marks)
      if (o == order) return mark;
    return std::nullopt;
  }
  void dropMark(quint64 order) {
    m_marks.removeIf([order](const std::pair<quint64, qint64>& m) { return m.first == order; });
  }
  // The mark of the fetch applied; its and every older fetch's go, as those answers will
  // not be applied now.
  std::optional<qint64> takeMark(quint64 applied) {
    const std::optional<qint64> mark = markOf(applied);
    m_marks.removeIf([applied](const std::pair<quint64, qint64>& m) { return m.first <= applied; });
    return mark;
  }

  void logFailure() const { devlog::write(m_setup.failureLog + async::describeCurrent()); }

  Setup m_setup;
  QPointer<RecordOutbox> m_outbox;
  QString m_groupId;
  QList<std::pair<quint64, qint64>> m_marks;  // of answers on their way to being applied
  QSet<QString> m_pending;                    // laid over while still pending
  qint64 m_pendingMark = 0;
  std::optional<QList<R>> m_fromService;
  qint64 m_fromServiceMark = 0;
  QSet<QString> m_refused;  // known refused, of the kinds in the group
};

}  // namespace records
