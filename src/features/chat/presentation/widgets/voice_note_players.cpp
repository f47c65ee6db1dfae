/*
 * Turns a press on a voice note's button into a play or pause of that message's player. toggle()
 * gets the player, marks the row busy until it has answered, then flips the playing flag; the
 * completed and failed signals clear that flag outside toggle(). Both marks live in
 * MessageRowStates, while m_players owns the players until keepOnly() drops them.
 */
#include "features/chat/presentation/widgets/voice_note_players.h"

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "features/chat/presentation/widgets/message_row_states.h"

#include <QPointer>

VoiceNotePlayers::VoiceNotePlayers(MessageRowStates* states, AudioPlayerFactory factory, QObject* parent)
    : QObject(parent), m_states(states), m_factory(std::move(factory)) {}

VoiceNotePlayers::~VoiceNotePlayers() = default;

AudioPlayer* VoiceNotePlayers::player(const QString& messageId) const {
  const auto it = m_players.find(messageId);
  return it == m_players.end() ? nullptr : it->second.get();
}

// Null without a factory or when it makes nothing; toggle() then only flips the flag.
AudioPlayer* VoiceNotePlayers::playerFor(const QString& messageId) {
  if (AudioPlayer* existing = player(messageId)) return existing;
  if (!m_factory) return nullptr;
  std::unique_ptr<AudioPlayer> made = m_factory();
  if (!made) return nullptr;
  AudioPlayer* p = made.get();
  connect(p, &AudioPlayer::completed, this, [this, messageId] { m_states->setPlaying(messageId, false); });
  connect(p, &AudioPlayer::failed, this, [this, messageId](const QString& sentence) {
    devlog::write(QStringLiteral("Voice note failed: ") + sentence);
    m_states->setPlaying(messageId, false);
  });
  m_players.emplace(messageId, std::move(made));
  return p;
}

QCoro::Task<void> VoiceNotePlayers::toggle(QString messageId, QString url) {
  if (m_states->busy(messageId)) co_return;
  QPointer self(this);
  const bool playing = m_states->playing(messageId);
  const bool playable = chattext::isWebAddress(url);
  // A playing note gets its player whatever its address, so it can still be paused; the address
  // matters only for starting.
  AudioPlayer* p = playing || playable ? playerFor(messageId) : nullptr;
  if (p) {
    m_states->setBusy(messageId, true);
    QPointer<AudioPlayer> alive(p);
    std::exception_ptr failure;
    QCoro::Task<void> asked = playing ? p->pause() : p->play(QUrl(url.trimmed()));
    try {
      co_await std::move(asked);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    m_states->setBusy(messageId, false);
    if (failure) {
      // The card stays as it was: a note that could not start shows "play".
      devlog::write(QStringLiteral("Voice note: ") + async::describe(failure));
      co_return;
    }
    if (!alive) co_return;
  }
  m_states->setPlaying(messageId, !playing);
}

void VoiceNotePlayers::keepOnly(const std::function<bool(const QString&)>& shown) {
  for (auto it = m_players.begin(); it != m_players.end();) {
    // A player still answering a press is kept until it has answered.
    if (shown(it->first) || m_states->busy(it->first)) {
      ++it;
    } else {
      // Cleared first: an erased player can no longer report completed or failed, and the row
      // would go on showing the note as playing.
      m_states->setPlaying(it->first, false);
      it = m_players.erase(it);
    }
  }
}
