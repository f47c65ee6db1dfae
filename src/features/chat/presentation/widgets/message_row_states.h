#pragma once
// What the user has open or running in a message's row, kept by message id so that it
// outlives every refresh of the list (each poll of the conversation rebuilds the rows):
// the reaction picker opened by a long press, and whether a voice note plays or waits
// for its player. Several pickers may be open at once.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class MessageRowStates : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  [[nodiscard]] bool pickerOpen(const QString& messageId) const { return m_pickers.contains(messageId); }
  void togglePicker(const QString& messageId);
  void closePicker(const QString& messageId);

  [[nodiscard]] bool playing(const QString& messageId) const { return m_playing.contains(messageId); }
  void setPlaying(const QString& messageId, bool playing);
  // A play or pause asked of the player and not yet answered.
  [[nodiscard]] bool busy(const QString& messageId) const { return m_busy.contains(messageId); }
  void setBusy(const QString& messageId, bool busy);

 Q_SIGNALS:
  void changed(const QString& messageId);

 private:
  static void set(QSet<QString>& set, const QString& id, bool on);

  QSet<QString> m_pickers;
  QSet<QString> m_playing;
  QSet<QString> m_busy;
};
