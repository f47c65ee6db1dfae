#pragma once
// The shape both ExpensesNotifier and IncomeNotifier share: a record notifier whose
// creates and deletes are rows of the outbox, so that none is lost.
//
// What the list shows with a group: the service's last list (fetched, else cached), then
// this device's outbox rows of the group laid over it:
//   * a create that is pending, refused, or sent but not yet in a fetch that started after
//     its acknowledgement shows the entry as this device made it (category, notes and
//     payment method included), in place of the service's copy;
//   * a delete that is pending or sent hides the entry; a refused one shows it again,
//     marked, and a create with a delete of its own is not shown at all;
// newest first; a cached list of 32 KB or more is read on a worker, and nothing is shown
// until it is. marks() tells which shown entries are not on the service yet, or were
// refused, and why. Rows go out in the order they were made, so a create and a delete of
// the same entry arrive in that order.
//
// Without a group, or when nobody is signed in, a write changes the local lists only.
// When the outbox cannot be written, the change is kept in the local lists until the
// next fetch, logged, and told through events().writeFailed.
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "data/repositories/record_notifier.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <algorithm>

namespace money_entries {

struct Mark {
  bool removal = false;   // the mark is of a delete (the entry is still on the service)
  bool refused = false;   // else: waiting to be sent
  QString error;          // the service's reason of a refusal
};

// The texts of one kind.
struct Texts {
  QString writeFailedLog;   // "Expense API write failed: "
  QString deleteFailedLog;  // "Expense delete error: "
  QString writeFailed;      // "Could not save the expense"
  QString deleteFailed;     // "Could not delete the expense"
};

}  // namespace money_entries

template <class R, class Api>
class MoneyEntriesNotifier : public records::StoredRecordNotifier<R> {
  using Base = records::StoredRecordNotifier<R>;

 public:
  using Mark = money_entries::Mark;

  // Entries shown that are not yet on the service, or that it refused, by id.
  [[nodiscard]] const QHash<QString, Mark>& marks() const { return m_marks; }

  // Puts the entry at the top and queues its create.
  void add(R entry) {
    const auto g = this->activeGroup();
    const auto user = signedInUser();
    if (!g || !user || !m_outbox) {
      this->changeLocally([&entry](QList<R>& list) { list.prepend(entry); });
      return;
    }
    try {
      m_outbox->add(Api::createRecord(entry, *g, *user));
    } catch (...) {
      devlog::write(m_texts.writeFailedLog + async::describeCurrent());
      this->changeLocally([&entry](QList<R>& list) { list.prepend(entry); });
      Q_EMIT this->events().writeFailed(m_texts.writeFailed + QStringLiteral(": ") + async::describeCurrent());
      return;
    }
    republish();
    if (m_sender) m_sender->kick();
  }

  // Removes every entry with the id and queues its delete.
  void remove(const QString& id) {
    const auto g = this->activeGroup();
    const auto user = signedInUser();
    if (!g || !user || !m_outbox) {
      this->changeLocally([&id](QList<R>& list) { list.removeIf([&id](const R& e) { return e.id == id; }); });
      return;
    }
    try {
      m_outbox->add(Api::deleteRecord(id, *g, *user));
    } catch (...) {
      devlog::write(m_texts.deleteFailedLog + async::describeCurrent());
      this->changeLocally([&id](QList<R>& list) { list.removeIf([&id](const R& e) { return e.id == id; }); });
      Q_EMIT this->events().writeFailed(m_texts.deleteFailed + QStringLiteral(": ") + async::describeCurrent());
      return;
    }
    republish();
    if (m_sender) m_sender->kick();
  }

 protected:
  MoneyEntriesNotifier(DataStore* store, QList<R> DataStore::*list, QHash<QString, QList<R>> DataStore::*byGroup,
                       records::Feed<R> feed, std::optional<QString> groupId, records::Services services,
                       RecordOutbox* outbox, OutboxSender* sender, money_entries::Texts texts)
      : Base(store, list, byGroup, marked(std::move(feed), this), std::move(groupId), services),
        m_api(services.api),
        m_outbox(outbox),
        m_sender(sender),
        m_texts(std::move(texts)) {
    m_service = this->working();
    if (this->activeGroup() && m_outbox) {
      republish();
      QObject::connect(m_outbox, &RecordOutbox::changed, this, [this](const QString& groupId) {
        if (this->activeGroup() == groupId) republish();
      });
    }
  }

  void fetched(QList<R> records) override {
    settleAcknowledged();
    m_service = records;
    Base::fetched(compose(std::move(records)));
  }

  // The cached list, read on a worker, is the service's last until a fetch brings one.
  void cachedRead(std::optional<QList<R>> records) override {
    if (records) m_service = std::move(*records);
    republish();
  }

  // The service's list is the one shown; rows acknowledged before this fetch left are in
  // it too, so they settle as after a full answer.
  void fetchedUnchanged() override {
    settleAcknowledged();
    republish();
  }

 private:
  // The fetch of `feed`, noting the outbox's acknowledgement mark when it starts. Each
  // answer that may be applied leaves its mark, and the next fetched() or
  // fetchedUnchanged() settles with the oldest mark left: a large answer is read on a
  // worker, so another answer may come in between, and the oldest mark settles only rows
  // that every one of those answers holds.
  static records::Feed<R> marked(records::Feed<R> feed, MoneyEntriesNotifier* self) {
    auto inner = std::move(feed.fetchAnswer);
    feed.fetchAnswer = [inner, self](QString groupId, QByteArray etag) {
      return withMark(QPointer<MoneyEntriesNotifier>(self), inner(std::move(groupId), std::move(etag)),
                      self->acknowledgementMark());
    };
    return feed;
  }

  static QCoro::Task<ApiResponse> withMark(QPointer<MoneyEntriesNotifier> self, QCoro::Task<ApiResponse> request,
                                           std::optional<qint64> mark) {
    ApiResponse answer = co_await std::move(request);
    if (self && mark && (answer.status == 200 || answer.status == 304)) self->m_fetchMarks.append(*mark);
    co_return answer;
  }

  [[nodiscard]] std::optional<qint64> acknowledgementMark() const {
    if (!m_outbox) return std::nullopt;
    try {
      return m_outbox->acknowledgementMark();
    } catch (...) {
      devlog::write(QStringLiteral("Outbox read failed: ") + async::describeCurrent());
      return std::nullopt;
    }
  }

  // Settles the rows acknowledged before the oldest fetch of those answered left; once.
  void settleAcknowledged() {
    const auto g = this->activeGroup();
    if (g && m_outbox && !m_fetchMarks.isEmpty()) {
      const qint64 mark = *std::min_element(m_fetchMarks.cbegin(), m_fetchMarks.cend());
      try {
        m_outbox->settle(QLatin1String(Api::kCreateKind), *g, mark);
        m_outbox->settle(QLatin1String(Api::kDeleteKind), *g, mark);
      } catch (...) {
        devlog::write(QStringLiteral("Outbox settle failed: ") + async::describeCurrent());
      }
    }
    m_fetchMarks.clear();
  }

  [[nodiscard]] std::optional<QString> signedInUser() const {
    if (!m_api || !m_api->user()) return std::nullopt;
    return m_api->user()->id;
  }

  // The service's list with this device's outbox rows laid over it (see the top).
  QList<R> compose(QList<R> list) {
    m_marks.clear();
    const auto g = this->activeGroup();
    if (!g || !m_outbox) return list;
    try {
      QSet<QString> hidden;
      for (const OutboxEntry& row : m_outbox->shown(QLatin1String(Api::kDeleteKind), *g)) {
        const auto id = row.record.local.find("id");
        if (id == row.record.local.end() || !id->is_string()) continue;
        const QString entryId = json::toQString(*id);
        if (row.state == OutboxState::Refused)
          m_marks.insert(entryId, Mark{.removal = true, .refused = true, .error = row.error});
        else
          hidden.insert(entryId);
      }
      for (const OutboxEntry& row : m_outbox->shown(QLatin1String(Api::kCreateKind), *g)) {
        const std::optional<R> entry = Api::fromSnapshot(row.record.local);
        if (!entry) continue;
        const auto removal = m_outbox->entry(Api::deleteRecord(entry->id, *g, row.record.userId).id);
        if (removal && removal->state != OutboxState::Refused) continue;
        list.removeIf([&entry](const R& e) { return e.id == entry->id; });
        list.append(*entry);
        if (row.state == OutboxState::Pending && !m_marks.contains(entry->id))
          m_marks.insert(entry->id, Mark{});
        else if (row.state == OutboxState::Refused)
          m_marks.insert(entry->id, Mark{.refused = true, .error = row.error});
      }
      list.removeIf([&hidden](const R& e) { return hidden.contains(e.id); });
    } catch (...) {
      devlog::write(QStringLiteral("Outbox read failed: ") + async::describeCurrent());
    }
    // Newest first. The service's list comes in that order: sorted anyway, the list was
    // copied out of the one it shares and merged through a buffer of its own, 10,000
    // entries at a shop four times a real one's size, on the event loop at every visit.
    const auto newer = [](const R& a, const R& b) { return a.date > b.date; };
    if (!std::is_sorted(list.cbegin(), list.cend(), newer)) std::stable_sort(list.begin(), list.end(), newer);
    return list;
  }

  // Shows the service's list with the outbox as it is now. Every fetch answer lays the
  // outbox over itself too, so no fetch under way has to be dropped for this. While the
  // cached list is read on a worker there is no service list to show yet: it is shown
  // once read.
  void republish() {
    if (this->readingCache()) return;
    Base::fetched(compose(m_service));
  }

  QPointer<ApiService> m_api;
  QPointer<RecordOutbox> m_outbox;
  QPointer<OutboxSender> m_sender;
  money_entries::Texts m_texts;
  QList<R> m_service;  // the service's last list, before the outbox is laid over it
  QHash<QString, Mark> m_marks;
  QList<qint64> m_fetchMarks;  // acknowledgement marks of answers not yet applied
};
