/*
 * Keeps three sets of message ids and emits changed after an id has entered or left one; a call
 * that would leave its set as it was emits nothing.
 */
#include "features/chat/presentation/widgets/message_row_states.h"

void MessageRowStates::set(QSet<QString>& set, const QString& id, bool on) {
  if (on) {
    set.insert(id);
  } else {
    set.remove(id);
  }
}

// Flips on every call, so unlike the setters it needs no early return.
void MessageRowStates::togglePicker(const QString& messageId) {
  set(m_pickers, messageId, !pickerOpen(messageId));
  Q_EMIT changed(messageId);
}

void MessageRowStates::closePicker(const QString& messageId) {
  if (!pickerOpen(messageId)) return;
  m_pickers.remove(messageId);
  Q_EMIT changed(messageId);
}

void MessageRowStates::setPlaying(const QString& messageId, bool playing) {
  if (this->playing(messageId) == playing) return;
  set(m_playing, messageId, playing);
  Q_EMIT changed(messageId);
}

void MessageRowStates::setBusy(const QString& messageId, bool busy) {
  if (this->busy(messageId) == busy) return;
  set(m_busy, messageId, busy);
  Q_EMIT changed(messageId);
}
