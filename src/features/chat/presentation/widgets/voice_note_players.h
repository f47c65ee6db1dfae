#pragma once
// The players of a conversation's voice notes, one per message, made when its card is
// first played and kept while the message stays in the list, so two notes can play at
// once and nothing stops one when another starts. The play/pause state lives in the
// rows' state table: it flips only once the player has done what it was asked, and
// returns to "play" when the note ends or fails. Only http and https addresses are
// handed to a player; a note without one (or with any other) plays nothing, and its
// button still flips.
#include "platform/audio_player.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

class MessageRowStates;

class VoiceNotePlayers : public QObject {
  Q_OBJECT
 public:
  VoiceNotePlayers(MessageRowStates* states, AudioPlayerFactory factory, QObject* parent = nullptr);
  ~VoiceNotePlayers() override;

  // The button's action: pause while playing, else play `url`. Presses while the player
  // has not answered the last one are ignored. Never throws.
  [[nodiscard]] QCoro::Task<void> toggle(QString messageId, QString url);
  // Drops the players of messages no longer shown.
  void keepOnly(const std::function<bool(const QString& messageId)>& shown);
  [[nodiscard]] AudioPlayer* player(const QString& messageId) const;

 private:
  AudioPlayer* playerFor(const QString& messageId);

  MessageRowStates* m_states;  // Not owned.
  AudioPlayerFactory m_factory;
  std::map<QString, std::unique_ptr<AudioPlayer>> m_players;
};
