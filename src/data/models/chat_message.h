#pragma once
// One message of a group or direct conversation, as the messages listing sends it, and
// the poll it may carry. One record type holds every kind of message (text, reply,
// picture, money notice, poll, voice note and the system cards); the kind is told by its
// flags, which are independent of one another. Every field is named as its JSON key.
//
// Decoding is strict where the service's answer would otherwise be read wrongly: a text,
// flag or number key holding another kind of value throws TypeError, which fails the
// whole listing (a changed or broken service shows as a failed fetch, never as a
// conversation that quietly lost its values). So does an amount past the service's bounds
// (jsonfield::amount), under the money keys, the loan details' "amount" and
// "totalRepayment", and in the "money" text. Only the loose parts stay loose, as the
// service has always sent them: reactions that are not lists are dropped, and a poll or
// loan detail that is not an object is none.
//
//   const ChatMessage m = ChatMessage::fromJson(entry);
//   if (m.pollModel && m.pollModel->votedOption(userId) == option.id) ...
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct PollOption {
  QString id;
  QString text;
  qint64 votes = 0;

  [[nodiscard]] static PollOption fromJson(const Json& object);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] PollOption copyWith(qint64 newVotes) const { return PollOption{id, text, newVotes}; }

  bool operator==(const PollOption&) const = default;
};

// Two wire shapes: options as objects ({"id", "text", "votes"}, with "totalVotes"), or
// options as plain texts whose ids are their positions ("0", "1", ...), with the counts
// and each voter's choice under "votes". Only the second says who chose what, so
// `voters` is empty for the first; toJson always writes the first.
struct PollModel {
  QString question;
  QList<PollOption> options;
  QString senderId;
  qint64 totalVotes = 0;
  QMap<QString, QString> voters;  // user id -> option id

  [[nodiscard]] static PollModel fromJson(const Json& object);
  [[nodiscard]] Json toJson() const;
  // The option the user chose, when the voters say.
  [[nodiscard]] std::optional<QString> votedOption(const QString& userId) const;

  bool operator==(const PollModel&) const = default;
};

// One emoji and the users who reacted with it. The list keeps the service's order of
// emoji, which is the order the chips show.
struct Reaction {
  QString emoji;
  QStringList userIds;

  bool operator==(const Reaction&) const = default;
};
using Reactions = QList<Reaction>;

struct ChatMessage {
  // A message shown before the service has it carries this prefix and the send time.
  static inline const QString kOptimisticPrefix = QStringLiteral("optimistic_");

  QString id;
  QString chatID;
  QString senderID;
  QString senderName;
  QString receiverID;
  QString receiverName;
  QString message;
  QString image;
  QString caption;
  QString money;  // the amount as the sender wrote it; shown as it stands
  QString whoShared;
  bool isMoneyShared = false;
  bool isGroup = false;
  bool isImageShared = false;
  bool isPoll = false;
  bool isVoiceNote = false;
  QString voiceNoteUrl;
  qint64 voiceNoteDuration = 0;  // whole seconds
  qint64 timestamp = 0;          // ms since the epoch; the conversation's order
  Reactions reactions;
  std::optional<PollModel> pollModel;
  bool isLoanRequest = false;
  std::optional<Json> loanRequestModel;  // a JSON object
  bool isMemberWithdrawalRequest = false;
  QString memberWithdrawalStatus;
  double memberWithdrawalAmount = 0;
  QString memberWithdrawalMemberName;
  QString memberWithdrawalReason;
  bool isMemberAccountTransactionCard = false;
  QString memberAccountTransactionType;
  double memberAccountTransactionAmount = 0;
  QString memberAccountMemberName;
  bool isAiAnalysis = false;
  QString aiAnalysisText;
  bool isAiReport = false;
  bool isGuarantorInvitation = false;
  QString guarantorInvitationId;
  QString invitationType;
  QString requestedGuarantorId;
  bool isGuarantorNotification = false;
  QString requestedGuarantorName;
  bool isExtensionRequest = false;
  bool isReviewRequest = false;
  bool isLoanApprovalRequest = false;
  QString loanApprovalRequestId;
  QString memberWithdrawalRequestId;
  QString actionStatus;
  QString replyToMessageId;
  QString replyToSenderName;
  QString replyToText;

  // Throws TypeError for a non-object or a key of the wrong kind (see above).
  [[nodiscard]] static ChatMessage fromJson(const Json& object);
  // The keys of the first twenty fields, then "pollModel" when there is a poll; the
  // card fields are not written.
  [[nodiscard]] Json toJson() const;
  // A whole copy with a new poll and/or new reactions; nothing else can change.
  [[nodiscard]] ChatMessage copyWith(std::optional<PollModel> poll = std::nullopt,
                                     std::optional<Reactions> newReactions = std::nullopt) const;
  // The timestamp in the machine's time zone.
  [[nodiscard]] QDateTime dateTime() const;
  [[nodiscard]] bool isOptimistic() const { return id.startsWith(kOptimisticPrefix); }
  // The users who reacted with `emoji`; empty when nobody did.
  [[nodiscard]] QStringList reactedBy(const QString& emoji) const;

  bool operator==(const ChatMessage&) const = default;
};
