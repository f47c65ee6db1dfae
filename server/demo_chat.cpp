/*
 * Fills the demo database with conversations: a shop's chat, a savings group's chat and a direct
 * one between two people. The entry point finds the two groups by name and runs three seeding
 * functions in one transaction; each looks up its people by email and sends messages through a
 * small class bound to one conversation. Storing a message returns its id, which replies,
 * reactions and votes need, so they come after it. Times are counted back from the given moment,
 * which keeps the chat recent. The picture and the voice note are built in memory, then written to
 * the data directory.
 */
#include "demo_chat.h"

#include "chat_records.h"
#include "credentials.h"
#include "database.h"
#include "demo_seed.h"
#include "group_records.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cmath>

namespace service {

namespace {

// Milliseconds, like the times passed in; the LL suffix keeps the arithmetic 64-bit.
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

// ---- files: a small picture and a short voice note, made rather than shipped ----------

quint32 crc32(const QByteArray& data) {
  // Entry n is what eight shifts, low bit first, make of the byte n. For 128, seven shifts bring
  // it down to 1 and the eighth leaves 0xEDB88320. The table is built once, on the first call.
  static const auto table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The checksum PNG uses starts from all ones and is inverted at the end; the four bytes "IEND"
  // alone give 0xAE426082.
  quint32 c = 0xFFFFFFFFu;
  for (const char byte : data) c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// PNG stores its numbers high byte first: 240 becomes 00 00 00 F0.
void appendBigEndian(QByteArray& out, quint32 value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  out.append(bytes, 4);
}

// The length counts the data alone, 13 for the header chunk, while the checksum covers type and
// data together, hence the joined copy. Exactly four characters are read from type, so it must
// have at least that many.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
  appendBigEndian(png, quint32(data.size()));
  QByteArray typed(type, 4);
  typed.append(data);
  png.append(typed);
  appendBigEndian(png, crc32(typed));
}

// Shelves of a shop in warm colours: 240 x 160, RGB.
QByteArray shelfPicture() {
  constexpr int kWidth = 240;
  constexpr int kHeight = 160;
  QByteArray rows;
  // A row is one filter byte and 240 pixels of three bytes, 721 in all, so 160 rows take 115,360
  // bytes.
  rows.reserve((kWidth * 3 + 1) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    rows.append('\0');  // no filter
    // The picture repeats every 40 rows, and the last six of them are the plank.
    const bool plank = y % 40 >= 34;
    for (int x = 0; x < kWidth; ++x) {
      // Boxes stand 30 pixels apart, and each shelf starts one colour further on. At x = 65, y =
      // 50 this is (2 + 1) % 3 = 0, the first colour.
      const int box = (x / 30 + y / 40) % 3;
      // The wall darkens downwards. At the last row, y = 159, it is 151, 147, 111, so no channel
      // wraps below zero.
      quint8 r = quint8(230 - y / 2), g = quint8(200 - y / 3), b = quint8(150 - y / 4);
      if (plank) {
        r = 120, g = 78, b = 40;
      } else if (x % 30 > 3 && x % 30 < 27 && y % 40 > 6) {
        // A box fills columns 4 to 26 of its 30 and rows 7 to 33 of its 40; the wall shows in the
        // gaps.
        static const quint8 colours[3][3] = {{200, 60, 40}, {40, 120, 190}, {240, 180, 40}};
        r = colours[box][0], g = colours[box][1], b = colours[box][2];
      }
      rows.append(char(r)).append(char(g)).append(char(b));
    }
  }
  QByteArray header;
  appendBigEndian(header, kWidth);
  appendBigEndian(header, kHeight);
  // The three zeros choose the compression method, the filter method and no interlacing.
  header.append(char(8)).append(char(2)).append('\0').append('\0').append('\0');  // 8-bit RGB
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  // Without those four bytes the rest is a zlib stream, the form PNG requires for its pixels.
  appendChunk(png, "IDAT", qCompress(rows, 9).mid(4));  // qCompress puts the length first
  appendChunk(png, "IEND", {});
  return png;
}

// Three seconds of a soft two-note chime, 8 kHz 16-bit mono PCM.
QByteArray chime(int seconds) {
  constexpr int kRate = 8000;
  // Three seconds make 24,000 samples, or 48,000 bytes.
  const int samples = kRate * seconds;
  QByteArray pcm;
  pcm.resize(qsizetype(samples) * 2);
  for (int i = 0; i < samples; ++i) {
    const double t = double(i) / kRate;
    // The low note sounds for the first half of each second and the high one for the second half.
    const double frequency = std::fmod(t, 1.0) < 0.5 ? 523.25 : 659.25;
    // Restarts at 1 with each note and fades to about 0.22 by its end, which makes it sound
    // struck.
    const double envelope = std::exp(-3.0 * std::fmod(t, 0.5));
    // The peak of 9000 lies well inside the 16-bit range, so the cast cannot overflow.
    const auto sample = qint16(std::lround(9000.0 * envelope * std::sin(2 * M_PI * frequency * t)));
    qToLittleEndian(sample, pcm.data() + 2 * i);
  }
  QByteArray wav;
  const auto le32 = [&wav](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    wav.append(b, 4);
  };
  const auto le16 = [&wav](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    wav.append(b, 2);
  };
  wav.append("RIFF");
  // The RIFF size leaves out the tag and the size field themselves: the 44 header bytes less 8 are
  // 36, so three seconds give 48,036.
  le32(quint32(36 + pcm.size()));
  wav.append("WAVEfmt ");
  // The length of the format block, the six values that follow up to the "data" tag.
  le32(16);
  le16(1);  // PCM
  le16(1);  // mono
  le32(kRate);
  // Bytes per second, then bytes per sample and bits per sample. These three follow from 16-bit
  // mono and must change together with it.
  le32(kRate * 2);
  le16(2);
  le16(16);
  wav.append("data");
  le32(quint32(pcm.size()));
  wav.append(pcm);
  return wav;
}

// Returns the bare file name, 32 hex digits and the extension, because that is what the database
// rows hold. QSaveFile writes to a temporary file and moves it into place on commit, so a failed
// write leaves no partial file under the name. The throw then rolls back the surrounding
// transaction.
QString writeFile(const QString& dataDir, const QString& extension, const QByteArray& bytes) {
  const QString name = QString::fromLatin1(credentials::randomBytes(16).toHex()) + u'.' + extension;
  QSaveFile out(QDir(dataDir).filePath(name));
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw std::runtime_error("Cannot write the demo file: " + out.errorString().toStdString());
  return name;
}

// ---- the conversations ------------------------------------------------------------------

class Conversation {
 public:
  Conversation(Database& db, QString groupId, bool isGroup)
      : m_db(db), m_groupId(std::move(groupId)), m_isGroup(isGroup) {}

  // The other senders end up here. The sender's name and the group flag are set last and replace
  // whatever the caller put in fields under those keys. The returned id is what replies, reactions
  // and votes refer to.
  QString say(const QString& senderId, qint64 at, Json fields, std::optional<QString> photo = std::nullopt,
              std::optional<QString> voice = std::nullopt) {
    fields["senderName"] = chat::senderName(m_db, senderId).toStdString();
    fields["isGroup"] = m_isGroup;
    return chat::store(m_db, {m_groupId, senderId, std::move(fields), std::move(photo), std::move(voice), at});
  }
  QString text(const QString& senderId, qint64 at, const char* text) {
    return say(senderId, at, Json{{"message", text}});
  }
  // The quoted message must already be stored: its sender's name and a preview of it are read back
  // and copied into the reply. A quoted message without a sender name leaves an empty one.
  QString reply(const QString& senderId, qint64 at, const char* text, const QString& to) {
    const Json target = chat::messageObject(m_db, QString(), to);
    return say(senderId, at,
               Json{{"message", text},
                    {"replyToMessageId", to.toStdString()},
                    {"replyToSenderName", target.value("senderName", "")},
                    {"replyToText", chat::previewOf(target).toStdString()}});
  }
  // Makes one toggle call for each id, so an id listed twice would be toggled twice.
  void react(const QString& messageId, const char* emoji, const QStringList& userIds) {
    for (const QString& user : userIds) chat::toggleReaction(m_db, messageId, QString::fromUtf8(emoji), user);
  }

 private:
  // Only a reference is held, so the Database must outlive the conversation.
  Database& m_db;
  QString m_groupId;
  bool m_isGroup;
};

// Empty when no user has that email, since an invalid QVariant converts to an empty string; the
// demo users must be stored before the chat is seeded.
QString userId(Database& db, const char* email) {
  return db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(email)}).toString();
}

// Empty when there is no such group, which seedDemoChat checks for.
QString groupId(Database& db, const QString& name) {
  return db.scalar(QStringLiteral("SELECT id FROM business_groups WHERE name = ?"), {name}).toString();
}

// Runs over four days, each counted from 08:00 UTC. If now is 15:00 on a Friday, day4 is Monday at
// 08:00 and day1 is Thursday at 08:00.
void seedShop(Database& db, const QString& dataDir, const QString& shop, qint64 now) {
  const QString demo = userId(db, kDemoEmail);
  const QString grace = userId(db, "owner@varnok.test");
  const QString peter = userId(db, "sale@varnok.test");
  const QString mary = userId(db, "stock@varnok.test");
  const QString john = userId(db, "expenses@varnok.test");
  const QString faith = userId(db, "products@varnok.test");
  Conversation c(db, shop, true);
  const qint64 day4 = now - 4 * kDay - now % kDay + 8 * kHour;  // 08:00 UTC, four days back

  const QString morning = c.text(grace, day4, "Good morning team! The stock count is on Friday.");
  const QString noted = c.reply(peter, day4 + 20 * 60'000, "Noted. I will tidy the shelves before then.", morning);
  c.react(morning, "👍", {demo, peter, mary});

  const QString picture = writeFile(dataDir, QStringLiteral("png"), shelfPicture());
  // The file has to be written before this row, because its size is read back from disk. The row
  // and the message below carry the same file name.
  db.exec(QStringLiteral("INSERT INTO photos (name, owner_id, upload_type, associated_id, content_type, size, "
                         "created_at) VALUES (?, ?, 'chat', ?, 'image/png', ?, ?)"),
          {picture, mary, shop, QFileInfo(QDir(dataDir).filePath(picture)).size(), day4});
  const QString shelves = c.say(
      mary, day4 + 2 * kHour, Json{{"isImageShared", true}, {"caption", "New maize flour is on the shelves"}}, picture);
  c.react(shelves, "❤️", {demo, grace});
  (void)c.reply(demo, day4 + 3 * kHour, "Looks great, thank you Mary!", shelves);

  const qint64 day3 = day4 + kDay;
  (void)c.say(demo, day3 + kHour,
              Json{{"isMoneyShared", true},
                   {"money", "2,500"},
                   {"whoShared", "Demo Owner"},
                   {"receiverID", peter.toStdString()},
                   {"receiverName", "Peter Otieno"},
                   {"message", "Float for the till"}});
  const QString poll =
      c.say(demo, day3 + 2 * kHour,
            Json{{"isPoll", true},
                 {"message", "Should we open on Sundays?"},
                 {"poll", Json{{"question", "Should we open on Sundays?"},
                               {"options", Json::array({"Yes, from 10 am", "No, stay closed", "Only in December"})},
                               {"senderId", demo.toStdString()}}}});
  // The poll's id must exist before anyone votes. Two votes go to "0" and one each to "1" and "2",
  // so the card has an uneven result to show.
  chat::vote(db, poll, grace, QStringLiteral("0"));
  chat::vote(db, poll, peter, QStringLiteral("0"));
  chat::vote(db, poll, mary, QStringLiteral("1"));
  chat::vote(db, poll, john, QStringLiteral("2"));
  // An earlier request the demo owner has already approved: its card shows the outcome.
  (void)c.say(peter, day3 + 3 * kHour,
              Json{{"isLoanApprovalRequest", true},
                   {"loanApprovalRequestId", "loan-approval-0"},
                   {"message", "Peter Otieno asks for a loan of KES 4,000 over 1 month to repair his bicycle."},
                   {"actionStatus", "approved"}});

  const qint64 day2 = day3 + kDay;
  // The new file's name is not kept here, so the query below takes it from the shop's newest
  // chat_media row; no other row for the shop may be inserted in between. The 3 given to chime
  // must match voiceNoteDuration in the message.
  db.exec(QStringLiteral("INSERT INTO chat_media (name, group_id, content_type) VALUES (?, ?, 'audio/wav')"),
          {writeFile(dataDir, QStringLiteral("wav"), chime(3)), shop});
  const QString voice =
      db.scalar(QStringLiteral("SELECT name FROM chat_media WHERE group_id = ? ORDER BY rowid DESC"), {shop})
          .toString();
  (void)c.say(john, day2 + kHour, Json{{"isVoiceNote", true}, {"voiceNoteDuration", 3}}, std::nullopt, voice);
  (void)c.say(demo, day2 + 4 * kHour,
              Json{{"isAiReport", true},
                   {"message",
                    "Sales this week: KES 48,200, up 12% on last week. Maize flour and cooking oil sold "
                    "best; sugar is low on stock."}});
  (void)c.say(demo, day2 + 4 * kHour + 60'000,
              Json{{"isAiAnalysis", true},
                   {"aiAnalysisText",
                    "Credit sales are a fifth of the takings. Two customers are over their "
                    "limit; a reminder this week would bring in about KES 7,000."}});

  const qint64 day1 = day2 + kDay;
  (void)c.say(faith, day1 + 2 * kHour,
              Json{{"isLoanApprovalRequest", true},
                   {"loanApprovalRequestId", "loan-approval-1"},
                   {"message",
                    "Faith Chebet asks for a stock loan of KES 15,000 over 2 months to buy school "
                    "uniforms for the new term."}});
  (void)c.say(mary, day1 + 2 * kHour + 30 * 60'000,
              Json{{"isLoanApprovalRequest", true},
                   {"loanApprovalRequestId", "loan-approval-2"},
                   {"message", "Mary Akinyi asks for an advance of KES 3,000, to be repaid at the end of the month."}});
  (void)c.say(grace, day1 + 3 * kHour,
              Json{{"isMemberAccountTransactionCard", true},
                   {"memberAccountTransactionType", "Deposit"},
                   {"memberAccountTransactionAmount", 1500.0},
                   {"memberAccountMemberName", "Grace Wanjiru"}});
  // Two hours before now is 22:00 the day before at the earliest, still later than day1's last
  // message at 11:00, so this one closes the chat at any time of day.
  const QString thanks = c.text(faith, now - 2 * kHour, "Thank you all for a good week!");
  c.react(thanks, "😂", {peter});
  c.react(thanks, "👍", {grace, demo});
  (void)noted;

  // The accounts are dated like the first message. The two income accounts differ in their last
  // field, so the demo data has both values of it.
  chat::addAccount(db, {shop, QStringLiteral("VNK-SAV-0001"), QStringLiteral("savings"), 45000, demo, day4, true});
  chat::addAccount(db, {shop, QStringLiteral("VNK-INC-0001"), QStringLiteral("income"), 12500.75, demo, day4, true});
  chat::addAccount(db, {shop, QStringLiteral("VNK-INC-0000"), QStringLiteral("income"), 300, demo, day4, false});
}

// Tells the story of one loan, from request to repayment. Its figures are literals repeated across
// messages: 20,000 plus 10 percent is the 22,000 to repay. Nothing calculates them, so they must
// be changed together.
void seedSavings(Database& db, const QString& savings, qint64 now) {
  const QString demo = userId(db, kDemoEmail);
  const QString grace = userId(db, "owner@varnok.test");
  const QString esther = userId(db, "chair@varnok.test");
  Conversation c(db, savings, true);
  // Midnight UTC five days back plus seven hours. The later messages add whole days to it, up to
  // 07:00 yesterday, which leaves the closing one, two hours before now, the newest.
  const qint64 day5 = now - 5 * kDay - now % kDay + 7 * kHour;

  (void)c.text(esther, day5, "Welcome to Umoja Savings Group. Contributions are due every Saturday.");
  (void)c.say(grace, day5 + kDay,
              Json{{"isLoanRequest", true},
                   {"message", "Loan request"},
                   {"loanRequestModel", Json{{"amount", 20000},
                                             {"interestRate", 10},
                                             {"totalRepayment", 22000},
                                             {"repaymentPeriod", "3 months"},
                                             {"purpose", "School fees"},
                                             {"status", "pending"},
                                             {"senderName", "Grace Wanjiru"}}}});
  // The chair decides this one; the demo owner only sees it.
  (void)c.say(
      grace, day5 + kDay + 30 * 60'000,
      Json{{"isLoanApprovalRequest", true},
           {"loanApprovalRequestId", "loan-approval-3"},
           {"message", "Grace Wanjiru asks the group for a loan of KES 20,000 over 3 months for school fees."}});
  (void)c.say(grace, day5 + kDay + kHour,
              Json{{"isGuarantorInvitation", true},
                   {"guarantorInvitationId", "guarantor-invitation-1"},
                   {"invitationType", "loan"},
                   {"requestedGuarantorId", demo.toStdString()},
                   {"requestedGuarantorName", "Demo Owner"},
                   {"message", "Grace Wanjiru asks you to guarantee her loan of KES 20,000."}});
  (void)c.say(esther, day5 + 2 * kDay,
              Json{{"isGuarantorNotification", true},
                   {"requestedGuarantorName", "Esther Wambui"},
                   {"message", "Esther Wambui has agreed to guarantee Grace Wanjiru's loan."}});
  // Addressed to Grace and without a text: the card composes its sentence.
  (void)c.say(esther, day5 + 2 * kDay + kHour,
              Json{{"isGuarantorInvitation", true},
                   {"guarantorInvitationId", "guarantor-invitation-2"},
                   {"invitationType", "loan"},
                   {"requestedGuarantorId", grace.toStdString()},
                   {"requestedGuarantorName", "Grace Wanjiru"}});
  (void)c.say(grace, day5 + 3 * kDay,
              Json{{"isMemberWithdrawalRequest", true},
                   {"memberWithdrawalRequestId", "withdrawal-1"},
                   {"memberWithdrawalStatus", "pending"},
                   {"memberWithdrawalAmount", 5000.0},
                   {"memberWithdrawalMemberName", "Grace Wanjiru"},
                   {"memberWithdrawalReason", "Medical bill"}});
  (void)c.say(
      grace, day5 + 3 * kDay + 2 * kHour,
      Json{{"isExtensionRequest", true}, {"message", "Grace Wanjiru asks for two more weeks to repay her loan."}});
  (void)c.say(esther, day5 + 4 * kDay,
              Json{{"isReviewRequest", true}, {"message", "Please rate how Grace Wanjiru repaid her last loan."}});
  (void)c.text(esther, now - 2 * kHour, "Next meeting on Saturday at 10 am.");

  chat::addAccount(db,
                   {savings, QStringLiteral("UMJ-SAV-0001"), QStringLiteral("savings"), 125000.5, esther, day5, true});
  chat::addAccount(db, {savings, QStringLiteral("UMJ-INC-0001"), QStringLiteral("income"), 18400, esther, day5, true});
}

void seedDirect(Database& db, qint64 now) {
  const QString demo = userId(db, kDemoEmail);
  const QString esther = userId(db, "chair@varnok.test");
  // A direct conversation is stored as a group too. Its new id is needed both to add the demo user
  // and to send the messages.
  const QString direct =
      groups::create(db, {QStringLiteral("Esther Wambui"), esther, false, false, std::nullopt, now - 3 * kHour});
  groups::addMember(db, direct, demo, QStringLiteral("No Role"));
  Conversation c(db, direct, false);
  // The messages fall 3 h 30 min, 3 h 25 min and 3 h 21 min before now.
  const qint64 start = now - 3 * kHour - 30 * 60'000;
  (void)c.text(esther, start, "Hello! Do you still have the 2 kg packets of sugar?");
  (void)c.text(demo, start + 5 * 60'000, "Yes, twelve of them. Shall I keep some for you?");
  (void)c.text(esther, start + 9 * 60'000, "Please keep four. I will pass by in the evening.");
}

}  // namespace

void seedDemoChat(Database& db, const QString& dataDir, qint64 now) {
  const QString shop = groupId(db, QStringLiteral("Mama Njeri Shop"));
  const QString savings = groupId(db, QStringLiteral("Umoja Savings Group"));
  // Both groups must have been seeded already; if either is missing nothing is written, not even
  // the direct conversation.
  if (shop.isEmpty() || savings.isEmpty()) return;
  // A throw from any of the three, such as a demo file that cannot be written, undoes the rows of
  // all of them and reaches the caller.
  db.transaction([&] {
    seedShop(db, dataDir, shop, now);
    seedSavings(db, savings, now);
    seedDirect(db, now);
  });
}

}  // namespace service
