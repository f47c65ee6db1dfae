#pragma once
// Paints one message of the conversation: the day separator above it when one is due,
// the sender's avatar for others' messages (and the name in a group), then the content
// of its kind (first match wins: money card, picture, poll card, voice note, special
// message, text bubble with its reply quote), the reaction picker while it is open, the
// reaction chips, and "Not sent" under an own message the service never took.
//
// Controls inside a row are hit-tested here, on the rows shown: a chip toggles the
// user's reaction, the picker's emoji react and its arrow replies, a poll option votes,
// a picture opens the full-window view, the play button plays or pauses, a special
// card's button asks for its decision, and a press on a message that was not sent sends
// it again. A long press on the bubble opens or closes
// the picker (there is no other way). Heights are measured once per row revision and
// width, so a list of thousands refreshes without measuring every row again. Each row is
// painted where its entrance (MessageEntrance) stands, when the list has one.
#include "data/models/business_group.h"
#include "shared/widgets/row_actions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

struct ChatMessage;
class ChatImages;
class MessageEntrance;
class MessageRowStates;
class SpecialMessageCardState;
class QAbstractItemView;

class MessageBubbleDelegate : public QStyledItemDelegate, public RowActionSource {
  Q_OBJECT
 public:
  // What a message shows, in the order the first match wins.
  enum class Content { Money, Image, Poll, VoiceNote, Special, Text };
  // A control inside a row.
  struct Target {
    enum class Kind { Chip, PickerEmoji, PickerReply, PollOption, Image, VoiceButton, Resend, Decision };
    Kind kind;
    QRect rect;
    QString value;  // the emoji, the option id or the decision's action
    QString label;  // a decision's button text
  };

  // The picker's emoji, in their order; a reaction is stored and sent as exactly these.
  static const QStringList kReactions;

  // `states` and `images` belong to the panel and outlive the view.
  MessageBubbleDelegate(QAbstractItemView* view, const MessageRowStates* states, ChatImages* images);

  void setGroup(BusinessGroup group);
  void setCurrentUserId(QString userId);
  // Where the special cards' decisions stand (the panel's); without it a special message
  // shows as its text.
  void setSpecialCards(const SpecialMessageCardState* cards);
  // How far each row has come in; without it every row stands in its place.
  void setEntrance(const MessageEntrance* entrance);

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  [[nodiscard]] static Content contentOf(const ChatMessage& message);
  // Any of the ten flags of the special message cards.
  [[nodiscard]] static bool isSpecial(const ChatMessage& message);
  // Whether the bubble draws no frame of its own (any card flag is set).
  [[nodiscard]] static bool isFrameless(const ChatMessage& message);
  // What the text bubble shows for a message of a kind that has no card here.
  [[nodiscard]] static QString contentText(const ChatMessage& message);

  // The controls of the row at `index` where the view shows it (tests press them).
  [[nodiscard]] QList<Target> targets(const QModelIndex& index) const;
  // The bubble or card of the row, where a long press opens the picker.
  [[nodiscard]] QRect contentRect(const QModelIndex& index) const;

  // A special card's decision buttons, for the keyboard and assistive technology.
  [[nodiscard]] QList<RowAction> rowActions(const QModelIndex& index, const QRect& itemRect) const override;
  void pressRowAction(const QModelIndex& index, int action) override;

 Q_SIGNALS:
  void resendRequested(const QString& messageId);
  void reactionChosen(const QString& messageId, const QString& emoji, bool fromPicker);
  void replyRequested(const QString& messageId);
  void voteRequested(const QString& messageId, const QString& optionId);
  void pickerToggleRequested(const QString& messageId);
  void imageOpened(const QString& messageId);
  void voiceToggleRequested(const QString& messageId);
  void decisionRequested(const QString& messageId, const QString& action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Layout;
  [[nodiscard]] Layout layOut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  [[nodiscard]] QStyleOptionViewItem optionFor(const QModelIndex& index) const;
  void pressed(const QPoint& at);
  void released(const QPoint& at);
  void longPressed();

  QPointer<QAbstractItemView> m_view;
  const MessageRowStates* m_states;  // Not owned.
  ChatImages* m_images;              // Not owned.
  QPointer<const SpecialMessageCardState> m_cards;
  QPointer<const MessageEntrance> m_entrance;
  BusinessGroup m_group;
  QString m_userId;

  struct Measured {
    int rowWidth = 0;
    int windowWidth = 0;
    int height = 0;
  };
  mutable QHash<quint64, Measured> m_heights;  // by row revision

  QTimer m_longPress;
  QPersistentModelIndex m_pressIndex;
  QPoint m_pressAt;
  bool m_longPressFired = false;
};
