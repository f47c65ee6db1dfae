#pragma once
// Paints one message of the conversation: the day separator above it when one is due,
// the sender's initial and name for others' messages, the bubble with its reply quote,
// text and time, the reaction chips under it, and "Not sent" under an own message the
// service never took. A click on a chip toggles the user's reaction; a click on a message
// that was not sent sends it again.
#include <QStyledItemDelegate>

struct ChatMessage;

class MessageBubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit MessageBubbleDelegate(QObject* parent = nullptr);

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // What the bubble shows as text for a message of any kind.
  [[nodiscard]] static QString contentText(const ChatMessage& message);

 Q_SIGNALS:
  void resendRequested(const QString& messageId);
  void reactionToggled(const QString& messageId, const QString& emoji);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  struct Layout;
  [[nodiscard]] Layout layOut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
