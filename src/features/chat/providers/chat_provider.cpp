/*
 * Keeps a conversation's list in step with the service while the user's own sends show before they
 * are confirmed. ChatMessagesNotifier polls, and passes whole pages, incremental answers and local
 * changes to setMessages(), which folds in the sends held by PendingChatMessages. ChatNotifier
 * puts a send into that store, posts it, and on a 201 calls confirmSent() before it removes the
 * entry and fetches the page again. Both classes share the store, so a send can be kept and
 * delivered while its conversation is not on screen.
 */
#include "features/chat/providers/chat_provider.h"

#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// Stable, so messages with equal timestamps keep their order from one update to the next.
void sortByTime(QList<ChatMessage>& messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.timestamp < b.timestamp; });
}

QString trimmedBody(const ApiResponse& answer) { return answer.text().trimmed(); }

}  // namespace

std::optional<Delivery> ChatMessagesState::delivery(const QString& messageId) const {
  const auto it = unconfirmed.constFind(messageId);
  if (it == unconfirmed.constEnd()) return std::nullopt;
  return *it;
}

// ---- ChatMessagesNotifier -------------------------------------------------------------

ChatMessagesNotifier::ChatMessagesNotifier(QString groupId, ApiService* api, PendingChatMessages* pending,
                                           LifecycleSource* lifecycle, std::chrono::milliseconds pollInterval)
    : StateNotifier(ChatMessagesState{}), m_groupId(std::move(groupId)), m_service(api), m_api(api),
      m_pending(pending), m_polling(this, lifecycle, pollInterval, [this] { return pollData(); }) {
  if (m_pending) {
    connect(m_pending, &PendingChatMessages::conversationChanged, this, [this](const QString& id) {
      if (id != m_groupId || !mounted()) return;
      // A send shows at once, loaded or not; anything else waits for the page.
      if (!state().hasData() && m_pending->of(m_groupId, userId()).isEmpty()) return;
      // setMessages() reads the store itself, so handing it the present list is enough to pick up
      // a send that was added, changed or removed.
      setMessages(shown());
    });
  }
  // Without a group there is nothing to fetch: the state goes straight to an empty list instead of
  // waiting for a page, and polling is not started.
  if (m_groupId.isEmpty()) {
    update([](ChatMessagesState& s) { s.phase = ChatMessagesState::Phase::Data; });
    return;
  }
  m_polling.initializePolling();
}

QString ChatMessagesNotifier::userId() const {
  return m_service && m_service->user() ? m_service->user()->id : QString();
}

// Polling ends first, so that no new poll starts on a notifier being disposed.
void ChatMessagesNotifier::dispose() {
  m_polling.disposePolling();
  StateNotifier::dispose();
}

QCoro::Task<void> ChatMessagesNotifier::pollData() {
  // Incremental fetches only extend a page the service has shown; until then (a first
  // fetch failed, say) every poll asks for the whole page again.
  if (m_lastTimestamp > 0 && m_everFetched) {
    ++m_pollCount;
    // Counts 1 to 4 fetch incrementally and the fifth poll fetches the whole page, about every 15
    // seconds at the 3-second interval. A whole page replaces the list, so it also drops messages
    // the service no longer returns, which an incremental merge cannot do.
    if (m_pollCount < 5) {
      co_await fetchIncremental();
      co_return;
    }
    m_pollCount = 0;
  }
  co_await fetchInitialPage();
}

QCoro::Task<void> ChatMessagesNotifier::fetchInitialPage() {
  // One fetch at a time, of either kind: a call during another returns at once, so having awaited
  // this method does not prove that a new page came.
  if (!mounted() || m_isFetching || m_groupId.isEmpty()) co_return;
  m_isFetching = true;
  // Numbers this fetch, so that showFetchedPage() can tell whether a send was confirmed before or
  // after it began.
  const quint64 ticket = ++m_fetchTicket;
  auto alive = guard();
  try {
    QCoro::Task<ApiResponse> request = m_api.fetchMessages(m_groupId, std::nullopt);
    const ApiResponse answer = co_await std::move(request);
    // Once the notifier is gone no member may be touched, not even m_isFetching.
    if (!alive) co_return;
    if (answer.status == 200) {
      QList<ChatMessage> fetched = ChatApi::readMessages(json::parse(answer.body));
      showFetchedPage(std::move(fetched), ticket);
    } else {
      const QString body = trimmedBody(answer);
      devlog::write(
          QStringLiteral("Initial chat fetch failed for %1 (%2): %3").arg(m_groupId).arg(answer.status).arg(body));
      // A conversation on screen stays: a refusal now says nothing about what was read.
      if (!state().hasData()) {
        const QString text = QStringLiteral("Failed to load messages (%1): %2").arg(answer.status).arg(body);
        update([&](ChatMessagesState& s) {
          s.phase = ChatMessagesState::Phase::Error;
          // Wrapped as an exception so that a refusal and a failed request reach the state through
          // the same field.
          s.error = std::make_exception_ptr(PlainError(text));
        });
      }
    }
  } catch (...) {
    if (!alive) co_return;
    if (!state().hasData()) {
      devlog::write(QStringLiteral("Chat messages fetch error: ") + async::describeCurrent());
      const std::exception_ptr failure = std::current_exception();
      update([&](ChatMessagesState& s) {
        s.phase = ChatMessagesState::Phase::Error;
        s.error = failure;
      });
    }
  }
  // Reached after success, refusal and failure alike; if it stayed set, later fetches would all
  // return at the first check.
  m_isFetching = false;
}

void ChatMessagesNotifier::showFetchedPage(QList<ChatMessage> fetched, quint64 ticket) {
  sortByTime(fetched);
  // Taken before the kept messages are appended, so it reflects the page alone. An empty page
  // gives 0, and the next poll then asks for the whole page again.
  m_lastTimestamp = newestServiceTime(fetched);
  m_pollCount = 0;
  // Needed beside m_lastTimestamp, which addOptimistic() also sets when no page has come yet.
  m_everFetched = true;
  QSet<QString> ids;
  for (const ChatMessage& m : std::as_const(fetched)) ids.insert(m.id);
  // Confirmed messages stay only for a fetch that began before the confirmation, as it
  // may not hold them yet; the pending ones stay whatever the page says.
  QList<Kept> kept;
  for (const Kept& k : std::as_const(m_kept)) {
    // A send confirmed while fetch 7 is the latest gets confirmedAt 7. Page 7 may predate it, so
    // the message is kept; page 8 began afterwards and is believed, whether it holds the message
    // or not.
    if (ticket > k.confirmedAt) continue;
    kept.append(k);
    if (!ids.contains(k.message.id)) fetched.append(k.message);
  }
  // Replaced before setMessages(), which reads m_kept to decide which local messages may stay.
  m_kept = std::move(kept);
  setMessages(std::move(fetched));
}

QCoro::Task<void> ChatMessagesNotifier::fetchIncremental() {
  if (!mounted() || m_isFetching) co_return;
  // Handed over before m_isFetching is set, as fetchInitialPage() would otherwise return at its
  // own check.
  if (m_lastTimestamp == 0) {
    co_await fetchInitialPage();
    co_return;
  }
  m_isFetching = true;
  auto alive = guard();
  try {
    QCoro::Task<ApiResponse> request = m_api.fetchMessages(m_groupId, m_lastTimestamp);
    const ApiResponse answer = co_await std::move(request);
    if (!alive) co_return;
    if (answer.status == 200) {
      QList<ChatMessage> fetched = ChatApi::readMessages(json::parse(answer.body));
      // An empty answer leaves both the list and the timestamp as they are.
      if (!fetched.isEmpty()) {
        // Into the list shown now, which may hold local changes made while waiting.
        QList<ChatMessage> merged = mergeFetched(shown(), std::move(fetched));
        if (const qint64 newest = newestServiceTime(merged)) m_lastTimestamp = newest;
        setMessages(std::move(merged));
      }
    }
  } catch (...) {
    if (!alive) co_return;
    devlog::write(QStringLiteral("Chat incremental fetch error: ") + async::describeCurrent());
  }
  m_isFetching = false;
}

// Overlays fetched messages on the shown ones by id. With a, b shown and a newer b and c fetched,
// b is replaced in its slot and c is appended. The indexes in the hash hold because the list only
// grows at its end until the final sort; an id that occurs twice in the fetch ends up once, with
// the later version.
QList<ChatMessage> ChatMessagesNotifier::mergeFetched(QList<ChatMessage> shown, QList<ChatMessage> fetched) {
  sortByTime(fetched);
  QHash<QString, qsizetype> at;
  at.reserve(shown.size() + fetched.size());
  for (qsizetype i = 0; i < shown.size(); ++i) at.insert(shown.at(i).id, i);
  for (ChatMessage& m : fetched) {
    const auto it = at.constFind(m.id);
    if (it != at.constEnd()) {
      shown[*it] = std::move(m);
    } else {
      // The id is recorded before the message is moved from.
      at.insert(m.id, shown.size());
      shown.append(std::move(m));
    }
  }
  sortByTime(shown);
  return shown;
}

// Reconciles a candidate list with the store before showing it: drops local messages whose send is
// over, pairs unsent posts with copies the service already has, appends the pending sends that
// remain, sorts, and publishes. Callers may therefore pass a list with or without the pending
// sends in it.
void ChatMessagesNotifier::setMessages(QList<ChatMessage> messages) {
  const QList<PendingChatMessage> pending =
      m_pending ? m_pending->of(m_groupId, userId()) : QList<PendingChatMessage>{};
  QSet<QString> ownIds;
  for (const PendingChatMessage& p : pending) ownIds.insert(p.message.id);
  // Covers a send accepted without a stored copy: its local message is no longer pending but must
  // stay until a later full page.
  for (const Kept& k : std::as_const(m_kept)) ownIds.insert(k.message.id);
  // An own message no longer pending went with its confirmation (or the user).
  messages.removeIf([&](const ChatMessage& m) { return m.isOptimistic() && !ownIds.contains(m.id); });
  QSet<QString> shownIds;
  for (const ChatMessage& m : std::as_const(messages)) shownIds.insert(m.id);
  QHash<QString, Delivery> unconfirmed;
  QSet<QString> claimed;
  QList<std::pair<QString, QString>> storedAs;  // local id -> the service's copy
  for (const PendingChatMessage& p : pending) {
    if (p.delivery == Delivery::NotSent) {
      // A post whose answer was lost may have been stored all the same: the service's
      // copy shows in its place (oldest first, one copy each).
      const auto copy = std::find_if(messages.cbegin(), messages.cend(), [&](const ChatMessage& m) {
        // The time and alreadyThere rule out messages from before the send, claimed rules out a
        // copy another unsent post took in this pass, and isConfirmedCopy() one that belongs to a
        // confirmed send. With two unsent posts of "ok" and one new stored "ok", the first pairs
        // with it and the second stays unsent.
        return m.timestamp >= p.after && !p.alreadyThere.contains(m.id) && !claimed.contains(m.id) &&
               !m_pending->isConfirmedCopy(m_groupId, m.id) && p.isStoredAs(m);
      });
      if (copy != messages.cend()) {
        claimed.insert(copy->id);
        storedAs.append({p.message.id, copy->id});
        // Skips the lines below, so a paired send is neither listed as unconfirmed nor appended.
        continue;
      }
    }
    unconfirmed.insert(p.message.id, p.delivery);
    if (!shownIds.contains(p.message.id)) messages.append(p.message);
  }
  // The candidate list may still hold the local messages just paired; without this both they and
  // their copies would show.
  messages.removeIf([&](const ChatMessage& m) {
    return std::any_of(storedAs.cbegin(), storedAs.cend(), [&](const auto& pair) { return pair.first == m.id; });
  });
  sortByTime(messages);
  update([&](ChatMessagesState& s) {
    s.phase = ChatMessagesState::Phase::Data;
    s.messages = std::move(messages);
    s.error = nullptr;
    s.unconfirmed = std::move(unconfirmed);
  });
  // Left until the state is complete, since a change signalled by the store runs setMessages()
  // again. The loop has entries only when m_pending exists, because pairs come from its sends.
  for (const auto& [localId, storedId] : storedAs) m_pending->remove(m_groupId, localId, storedId);
}

// Expects ascending order and walks from the end past unconfirmed sends, whose times come from
// this device's clock. For times 100, 200 and an unconfirmed 250 it returns 200; for an empty
// list, or one with only unconfirmed sends, it returns 0.
qint64 ChatMessagesNotifier::newestServiceTime(const QList<ChatMessage>& messages) const {
  for (auto it = messages.crbegin(); it != messages.crend(); ++it)
    if (!state().unconfirmed.contains(it->id)) return it->timestamp;
  return 0;
}

QList<ChatMessage> ChatMessagesNotifier::shown() const {
  return state().hasData() ? state().messages : QList<ChatMessage>{};
}

void ChatMessagesNotifier::addOptimistic(ChatMessage message) {
  if (!mounted() || !m_pending) return;
  const QList<ChatMessage> list = shown();
  // The device's time of the send: the next incremental fetch asks for what came after.
  m_lastTimestamp = message.timestamp;
  // Never lets the mark fall behind the list: with the device clock at 900 and a shown message at
  // 1000, the mark becomes 1000.
  for (const ChatMessage& m : list) m_lastTimestamp = std::max(m_lastTimestamp, m.timestamp);
  PendingChatMessage p(std::move(message), userId());
  // What setMessages() needs later to recognise a stored copy of this send: the newest service
  // time now, and the ids of messages that already look the same. An earlier "ok" is thus not
  // taken for the "ok" being sent.
  p.after = newestServiceTime(list);
  for (const ChatMessage& m : list)
    if (p.isStoredAs(m)) p.alreadyThere.insert(m.id);
  // The list is not touched here; the message appears when the store's conversationChanged signal
  // leads to setMessages().
  m_pending->add(m_groupId, std::move(p));
}

// Swaps the local message for the service's copy, or keeps the local one when the answer held
// none. Called while the send is still in the store, so that the message is in m_kept by the time
// the entry goes.
void ChatMessagesNotifier::confirmSent(const QString& localId, std::optional<ChatMessage> stored) {
  if (!mounted()) return;
  QList<ChatMessage> list = shown();
  if (stored) {
    m_kept.append(Kept{*stored, m_fetchTicket});
    // A poll may have brought the stored copy before the post's answer arrived; both it and the
    // local message are then taken out, so the copy appended below shows once.
    const bool already =
        std::any_of(list.cbegin(), list.cend(), [&](const ChatMessage& m) { return m.id == stored->id; });
    list.removeIf([&](const ChatMessage& m) { return m.id == localId || (already && m.id == stored->id); });
    list.append(*stored);
    sortByTime(list);
  } else if (const auto local = std::find_if(list.cbegin(), list.cend(),
                                             [&](const ChatMessage& m) { return m.id == localId; });
             local != list.cend()) {
    // Accepted without the stored copy: the own one shows until a full fetch brings it.
    m_kept.append(Kept{*local, m_fetchTicket});
  }
  // Written directly rather than through setMessages(), which would find the send still in the
  // store and add it again as unconfirmed.
  update([&](ChatMessagesState& s) {
    s.unconfirmed.remove(localId);
    s.phase = ChatMessagesState::Phase::Data;
    s.messages = std::move(list);
  });
}

void ChatMessagesNotifier::votePollLocal(const QString& messageId, const QString& optionId, const QString& userId) {
  if (!mounted()) return;
  QList<ChatMessage> list = shown();
  bool changed = false;
  for (ChatMessage& m : list) {
    if (m.id != messageId || !m.pollModel) continue;
    PollModel poll = *m.pollModel;
    const std::optional<QString> before = poll.votedOption(userId);
    // A repeated vote for the same option changes nothing, and changed stays false, so no update
    // is published.
    if (before == optionId) break;
    for (PollOption& o : poll.options) {
      // Moving a vote from A with 3 to B with 1 gives A 2 and B 2 and leaves the total alone; a
      // first vote raises its option and the total by one. A count already at zero is not lowered.
      if (o.id == optionId) o = o.copyWith(o.votes + 1);
      if (before && o.id == *before && o.votes > 0) o = o.copyWith(o.votes - 1);
    }
    if (!before) ++poll.totalVotes;
    if (!userId.isEmpty()) poll.voters.insert(userId, optionId);
    m = m.copyWith(std::move(poll));
    changed = true;
    break;
  }
  if (changed) setMessages(std::move(list));
}

// Adds the user's reaction or takes it back, depending on whether the user is already listed under
// the emoji. The last user to leave removes the whole entry, so no emoji remains with nobody
// behind it.
void ChatMessagesNotifier::toggleReactionLocal(const QString& messageId, const QString& emoji, const QString& userId) {
  if (!mounted()) return;
  QList<ChatMessage> list = shown();
  for (ChatMessage& m : list) {
    if (m.id != messageId) continue;
    Reactions reactions = m.reactions;
    auto entry = std::find_if(reactions.begin(), reactions.end(), [&](const Reaction& r) { return r.emoji == emoji; });
    if (entry == reactions.end()) {
      reactions.append(Reaction{emoji, {userId}});
    } else if (entry->userIds.contains(userId)) {
      entry->userIds.removeAll(userId);
      if (entry->userIds.isEmpty()) reactions.erase(entry);
    } else {
      entry->userIds.append(userId);
    }
    m = m.copyWith(std::nullopt, std::move(reactions));
  }
  setMessages(std::move(list));
}

// ---- ChatNotifier -----------------------------------------------------------------------

ChatNotifier::ChatNotifier(state::ProviderContainer& container, ApiService* api)
    : StateNotifier(ChatActionState{}), m_container(container), m_api(api), m_chat(api) {}

PendingChatMessages& ChatNotifier::pending() const { return m_container.read(pendingChatMessagesProvider); }

// Through a shown conversation the send also gets the marks for recognising a stored copy; without
// one there is no list to take them from, and it goes straight into the store.
void ChatNotifier::keep(const QString& groupId, ChatMessage message) {
  if (auto* conversation = shownConversation(groupId)) {
    conversation->addOptimistic(std::move(message));
    return;
  }
  const QString userId = m_api->user() ? m_api->user()->id : QString();
  pending().add(groupId, PendingChatMessage(std::move(message), userId));
}

// Asks exists() before read(), so a send for a conversation that is not open does not go on to
// read its provider. The pointer is good only until the next wait, after which callers look it up
// again.
ChatMessagesNotifier* ChatNotifier::shownConversation(const QString& groupId) const {
  const auto& provider = chatMessagesProvider(groupId);
  if (!m_container.exists(provider)) return nullptr;
  ChatMessagesNotifier& n = m_container.read(provider);
  return n.mounted() ? &n : nullptr;
}

// The first flag that holds decides, so an image is previewed as "Photo" even if the message also
// has text.
QString ChatNotifier::replyPreview(const ChatMessage& m) {
  if (m.isImageShared) return QStringLiteral("Photo");
  if (m.isVoiceNote) return QStringLiteral("Voice note");
  if (m.isMoneyShared) return m.money;
  return m.message;
}

namespace {

// A fresh local id per send, even for two sends within one millisecond.
QString nextOptimisticId(qint64 now) {
  static qint64 last = 0;
  // Two sends at 1000 get 1000 and 1001. A clock set back still gives a new id, as the number
  // never falls below the last one plus one.
  last = std::max(last + 1, now);
  return ChatMessage::kOptimisticPrefix + QString::number(last);
}

}  // namespace

QCoro::Task<void> ChatNotifier::sendMessage(QString groupId, BusinessGroup group, QString text,
                                            std::optional<ChatMessage> replyTo) {
  const auto& user = m_api->user();
  text = text.trimmed();
  if (!user || text.isEmpty()) co_return;
  const qint64 now = clock_::nowMs();
  ChatMessage m;
  m.id = nextOptimisticId(now);
  m.chatID = groupId;
  m.senderID = user->id;
  m.senderName = user->name.value_or(QString());
  m.message = text;
  m.isGroup = group.isGroup;
  m.timestamp = now;
  if (replyTo) {
    m.replyToMessageId = replyTo->id;
    m.replyToSenderName = replyTo->senderName;
    m.replyToText = replyPreview(*replyTo);
  }
  // Copied before the message is moved into keep(); from here on deliver() finds the send by this
  // id.
  const QString localId = m.id;
  keep(groupId, std::move(m));
  co_await deliver(groupId, localId);
}

QCoro::Task<void> ChatNotifier::sendImageMessage(QString caption, QString groupId, QString imageUrl) {
  const auto& user = m_api->user();
  if (!user) co_return;
  const qint64 now = clock_::nowMs();
  ChatMessage m;
  m.id = nextOptimisticId(now);
  m.chatID = groupId;
  m.senderID = user->id;
  m.senderName = user->name.value_or(QString());
  m.image = imageUrl;
  m.caption = caption;
  m.isImageShared = true;
  m.timestamp = now;
  const QString localId = m.id;
  keep(groupId, std::move(m));
  co_await deliver(groupId, localId);
}

QCoro::Task<void> ChatNotifier::resend(QString groupId, QString localId) {
  const std::optional<PendingChatMessage> p = pending().find(groupId, localId);
  const QString userId = m_api->user() ? m_api->user()->id : QString();
  // Just an unsent message of the present user may go again; one written under another user's
  // sign-in stays as it is.
  if (!p || p->delivery != Delivery::NotSent || p->userId != userId) co_return;
  // Marked before the post, so a second press finds Sending and returns.
  pending().setDelivery(groupId, localId, Delivery::Sending);
  co_await deliver(groupId, localId);
}

QCoro::Task<void> ChatNotifier::deliver(QString groupId, QString localId) {
  // A copy held for the whole post, so m stays valid even if the entry leaves the store meanwhile.
  const std::optional<PendingChatMessage> p = pending().find(groupId, localId);
  if (!p) co_return;
  const ChatMessage& m = p->message;
  const bool image = m.isImageShared;
  const QString failureText = image ? QStringLiteral("Failed to send image") : QStringLiteral("Failed to send message");
  auto alive = guard();
  QPointer<PendingChatMessages> kept(&pending());
  setState(ChatActionState{ChatActionState::Phase::Loading, {}, nullptr, {}});
  std::optional<ApiResponse> answer;
  std::exception_ptr failure;
  try {
    std::optional<ReplyTarget> reply;
    if (!m.replyToMessageId.isEmpty()) reply = ReplyTarget{m.replyToMessageId, m.replyToSenderName, m.replyToText};
    // The key is stored with the send, so a resend carries the same one as the first try.
    QCoro::Task<ApiResponse> post = image ? m_chat.sendImage(groupId, m.image, m.caption, p->key)
                                          : m_chat.sendText(groupId, m.message, reply, p->key);
    answer = co_await std::move(post);
  } catch (...) {
    failure = std::current_exception();
    devlog::write((image ? QStringLiteral("Send image failed: ") : QStringLiteral("Send message failed: ")) +
                  async::describe(failure));
  }
  // The notifier and the store are checked separately, as either may be gone after the wait.
  if (!alive || !kept) co_return;
  // Whether the conversation is shown is asked now: its screen may have closed, or
  // opened again, while the post was under way.
  auto* conversation = shownConversation(groupId);
  // Any status other than 201 is treated like a failed post: the message stays in the store as
  // NotSent and can be resent.
  if (answer && answer->status == 201) {
    setState(ChatActionState{});
    const std::optional<ChatMessage> stored = ChatApi::readSent(*answer);
    // Must come before the removal: once the entry is gone, setMessages() drops a local message
    // that is not in m_kept.
    if (conversation) conversation->confirmSent(localId, stored);
    kept->remove(groupId, localId, stored ? stored->id : QString());
    if (conversation) co_await conversation->fetchInitialPage();
    co_return;
  }
  kept->setDelivery(groupId, localId, Delivery::NotSent);
  // For a refusal failure is null, and failureText alone says what happened.
  setState(ChatActionState{ChatActionState::Phase::Error, failureText, failure, groupId});
  Q_EMIT sendFailed(groupId, failureText);
}

// Shows the vote before posting it. The answer is not read and a failure is just logged; the
// service's counts come with a later fetch that returns the message.
QCoro::Task<void> ChatNotifier::votePoll(QString groupId, QString messageId, QString optionId) {
  const QString userId = m_api->user() ? m_api->user()->id : QString();
  if (auto* conversation = shownConversation(groupId)) conversation->votePollLocal(messageId, optionId, userId);
  try {
    QCoro::Task<ApiResponse> post = m_chat.votePoll(groupId, messageId, optionId);
    (void)co_await std::move(post);
  } catch (...) {
    devlog::write(QStringLiteral("Vote poll failed: ") + async::describeCurrent());
  }
}

// Same pattern as votePoll(). The given userId serves the local change only and is not part of the
// request.
QCoro::Task<void> ChatNotifier::reactToMessage(QString groupId, QString emoji, QString messageId, QString userId) {
  if (auto* conversation = shownConversation(groupId)) conversation->toggleReactionLocal(messageId, emoji, userId);
  try {
    QCoro::Task<ApiResponse> put = m_chat.react(groupId, messageId, emoji);
    (void)co_await std::move(put);
  } catch (...) {
    devlog::write(QStringLiteral("React to message failed: ") + async::describeCurrent());
  }
}

// Catches nothing and does not judge the status: both reach SpecialMessageCardState::decide(),
// which tells a refusal from a failure.
QCoro::Task<ApiResponse> ChatNotifier::decide(QString groupId, ChatMessage message, QString action) {
  // One key per press: a repeat of this post gets its first answer, not "already decided".
  const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QCoro::Task<ApiResponse> post = message.isLoanApprovalRequest
                                      ? m_chat.loanAction(groupId, message.id, action, key)
                                      : m_chat.guarantorAction(groupId, message.id, action, key);
  co_return co_await std::move(post);
}

// Does nothing when the conversation is not shown; the page is fetched when it is next opened.
QCoro::Task<void> ChatNotifier::refreshConversation(QString groupId) {
  if (auto* conversation = shownConversation(groupId)) co_await conversation->fetchInitialPage();
}

// ---- providers -----------------------------------------------------------------------

const state::Provider<std::chrono::milliseconds> chatPollIntervalProvider{
    "chatPollInterval", [](state::Ref&) { return std::chrono::milliseconds(std::chrono::seconds(3)); }};

// One notifier per group id, disposed automatically; sends under way are held by the separate
// pending store, not by the notifier.
const state::ProviderFamily<ChatMessagesNotifier, QString> chatMessagesProvider{
    "chatMessages",
    [](state::Ref& ref, const QString& groupId) {
      return std::make_unique<ChatMessagesNotifier>(groupId, ref.read(apiServiceProvider),
                                                    &ref.read(pendingChatMessagesProvider),
                                                    ref.read(lifecycleSourceProvider), ref.read(chatPollIntervalProvider));
    },
    state::Lifetime::AutoDispose};

// Gets the container itself because conversations are looked up at the time of each action, not
// when this notifier is made.
const state::Provider<ChatNotifier> chatNotifierProvider{
    "chatNotifier",
    [](state::Ref& ref) { return std::make_unique<ChatNotifier>(ref.container(), ref.read(apiServiceProvider)); }};
