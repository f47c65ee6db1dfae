#pragma once
// --seed-demo: the demo groups' conversations over the last days (texts, a reply, a
// picture, a money notice, a poll with voters, a voice note, reactions and every kind of
// system card, with loan approval requests for the demo owner to decide, one already
// decided, and guarantor invitations to the demo owner and to another member), their
// money accounts, and a direct conversation of the demo owner. The
// picture and the voice note are made here and written to the data folder.
#include <QString>

namespace service {

class Database;

// Runs once, right after seedDemo() created the demo logins and groups.
void seedDemoChat(Database& db, const QString& dataDir, qint64 now);

}  // namespace service
