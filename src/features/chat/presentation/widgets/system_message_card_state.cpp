/*
 * Carries a press on a decision button through to the recorded outcome and drives the progress
 * bars meanwhile. decide() checks the press against the message as shown, asks, posts through
 * ChatNotifier and moves the message's entry in m_progress from Posting to AwaitingOutcome, or
 * back to None when the post fails or is refused. Entry changes go through setProgress(), which
 * re-evaluates the sweep and emits changed(). An AwaitingOutcome entry is not removed when the
 * outcome arrives: updateSweep() instead reads the shown message's actionStatus when the
 * conversation changes.
 */
#include "features/chat/presentation/widgets/system_message_card_state.h"

#include "core/services/api_service.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "core/utils/motion.h"
#include "features/chat/providers/chat_provider.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/snack_bar.h"

#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace {

// Equals the initial m_phase, so a bar stands at the same place before a sweep and after one.
constexpr qreal kStillPhase = 0.4;
constexpr std::chrono::milliseconds kSweep{1400};

}  // namespace

SpecialMessageCardState::SpecialMessageCardState(state::ProviderContainer& container, BusinessGroup group,
                                                 QString currentUserId, QWidget* host)
    : QObject(host), m_container(container), m_group(std::move(group)), m_currentUserId(std::move(currentUserId)),
      m_host(host), m_sweep(new QVariantAnimation(this)) {
  m_sweep->setStartValue(0.0);
  m_sweep->setEndValue(1.0);
  m_sweep->setDuration(int(kSweep.count()));
  m_sweep->setLoopCount(-1);
  connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_phase = value.toReal();
    Q_EMIT changed();
  });
  if (!m_group.id.isEmpty())
    m_conversation = m_container.listen(
        chatMessagesProvider(m_group.id), [this](auto&) { conversationChanged(); }, false);
}

SpecialMessageCardState::~SpecialMessageCardState() = default;

DecisionProgress SpecialMessageCardState::progressOf(const QString& messageId) const {
  return m_progress.value(messageId, DecisionProgress::None);
}

SpecialMessageCard SpecialMessageCardState::card(const ChatMessage& message, const QString& timeText) const {
  return SpecialMessageCard(message, timeText, m_group, m_currentUserId, progressOf(message.id));
}

// Null without a group, before the conversation exists, while it has no data, or when the id is
// not in it. The pointer goes into the conversation's own list, so it must not be held across a
// co_await: decide() copies the message at once.
const ChatMessage* SpecialMessageCardState::shownMessage(const QString& messageId) const {
  const auto& provider = chatMessagesProvider(m_group.id);
  if (m_group.id.isEmpty() || !m_container.exists(provider)) return nullptr;
  const ChatMessagesNotifier& conversation = m_container.read(provider);
  if (!conversation.mounted() || !conversation.state().hasData()) return nullptr;
  const QList<ChatMessage>& messages = conversation.state().messages;
  const auto it =
      std::find_if(messages.cbegin(), messages.cend(), [&](const ChatMessage& m) { return m.id == messageId; });
  return it == messages.cend() ? nullptr : &*it;
}

void SpecialMessageCardState::requestDecision(const ChatMessage& message, const QString& action) {
  async::start(decide(message, action), QStringLiteral("Card decision"));
}

QCoro::Task<void> SpecialMessageCardState::decide(ChatMessage message, QString action) {
  // The card as shown now decides what may be asked: the outcome may have come meanwhile.
  if (const ChatMessage* shown = shownMessage(message.id)) message = *shown;
  const QList<DecisionButton> offered =
      SpecialMessageCard::decisionButtons(message, m_group, m_currentUserId, progressOf(message.id));
  const bool isOffered =
      std::any_of(offered.cbegin(), offered.cend(), [&](const DecisionButton& b) { return b.action == action; });
  if (!m_host || !isOffered) co_return;

  // The state ends with its host, which can happen during a wait, so self is checked before a
  // member is used again.
  QPointer<SpecialMessageCardState> self(this);
  QCoro::Task<QVariant> asked = showAlertDialog(
      m_host, SpecialMessageCard::confirmationTitle(action),
      QStringLiteral("This action will be recorded and cannot be silently reversed."),
      {{QStringLiteral("Cancel"), false}, {QStringLiteral("Confirm"), true, AlertAction::Style::Primary}});
  const QVariant confirmed = co_await std::move(asked);
  // Progress is set only after this check, so two presses can each open a dialog; whichever is
  // confirmed first posts and the other stops here.
  if (!self || !confirmed.toBool() || progressOf(message.id) != DecisionProgress::None) co_return;

  const QString id = message.id;
  setProgress(id, DecisionProgress::Posting);
  ChatNotifier& chat = m_container.read(chatNotifierProvider);
  std::optional<ApiResponse> answer;
  std::exception_ptr failure;
  try {
    QCoro::Task<ApiResponse> post = chat.decide(m_group.id, message, action);
    answer = co_await std::move(post);
  } catch (...) {
    // Kept rather than handled here, so that the checks on self and on the shown message come
    // first for failures too.
    failure = std::current_exception();
  }
  if (!self) co_return;
  const bool taken = answer && answer->status >= 200 && answer->status < 300;
  if (!shownMessage(id)) {
    // The card is gone: nothing to show. What the service took stays taken.
    setProgress(id, taken ? DecisionProgress::AwaitingOutcome : DecisionProgress::None);
    co_return;
  }
  if (failure) {
    devlog::write(QStringLiteral("Card decision failed: ") + async::describe(failure));
    setProgress(id, DecisionProgress::None);
    SnackBar::show(m_host, friendlyError(failure), SnackKind::Failure);
    co_return;
  }
  // The post either answered or threw, and a throw returned above, so answer holds a value here.
  if (!taken) {
    setProgress(id, DecisionProgress::None);
    SnackBar::show(m_host, QStringLiteral("Action failed: ") + answer->text(), SnackKind::Failure);
    co_return;
  }
  setProgress(id, DecisionProgress::AwaitingOutcome);
  QCoro::Task<void> refresh = chat.refreshConversation(m_group.id);
  co_await std::move(refresh);
}

// None is stored as no entry, which matches the default in progressOf() and lets
// conversationChanged() skip the sweep when nothing is recorded.
void SpecialMessageCardState::setProgress(const QString& messageId, DecisionProgress progress) {
  if (progress == DecisionProgress::None)
    m_progress.remove(messageId);
  else
    m_progress.insert(messageId, progress);
  updateSweep();
  Q_EMIT changed();
}

void SpecialMessageCardState::conversationChanged() {
  if (!m_progress.isEmpty()) updateSweep();
}

void SpecialMessageCardState::updateSweep() {
  bool showing = false;
  // A posting entry counts without a look at the list; an awaiting one counts only while its
  // message is shown with an empty actionStatus. With a single awaiting entry, the fetch that
  // fills actionStatus makes showing false and stops the sweep.
  for (auto it = m_progress.cbegin(); it != m_progress.cend() && !showing; ++it) {
    if (it.value() == DecisionProgress::Posting) {
      showing = true;
    } else {
      const ChatMessage* shown = shownMessage(it.key());
      showing = shown && shown->actionStatus.isEmpty();
    }
  }
  if (showing && Motion::enabled()) {
    if (m_sweep->state() != QAbstractAnimation::Running) Motion::run(m_sweep);
  } else if (m_sweep->state() == QAbstractAnimation::Running) {
    m_sweep->stop();
    m_phase = kStillPhase;
    Q_EMIT changed();
  }
}
