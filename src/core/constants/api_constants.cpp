/*
 * Holds the settings read from an environment file and builds the paths of the service's requests.
 * One process-wide Environment is replaced by each load and read by the getters; baseUrl() and
 * apiKey() throw until a load has succeeded, while the other settings just come back empty or as
 * their default. The path functions use none of that state: they only put strings together,
 * percent-encoding every id on the way.
 */
#include "core/constants/api_constants.h"

#include "core/utils/log.h"

#include <QFile>
#include <QHash>
#include <QUrl>

namespace {

// Never resolves, so a file without BASE_URL fails like an unreachable server.
constexpr auto kPlaceholderBaseUrl = "https://varnok-service.invalid";
// A path starting with a colon is a Qt resource, so this file is compiled into the program.
constexpr auto kResourcePath = ":/env/.env";

// The flag is separate from the values because a file that holds only comments counts as loaded
// and yet has none.
struct Environment {
  bool loaded = false;
  QHash<QString, QString> values;
};

// Made at the first call, so it does not depend on the order in which other static objects are set
// up.
Environment& environment() {
  static Environment env;
  return env;
}

// Removes one pair of matching quotes: 'shop' becomes shop, while "shop' stays as it is. The size
// check keeps a lone quote from being taken for both ends of a pair.
QString unquoted(QString value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == u'"' || first == u'\'') && value.back() == first) return value.mid(1, value.size() - 2);
  }
  return value;
}

// Reads NAME=value lines. Only the first equals sign divides, so NAME = "a=b" gives NAME the value
// a=b. When a name occurs twice, the later line wins.
QHash<QString, QString> parseLines(const QString& text) {
  QHash<QString, QString> values;
  for (const QString& raw : text.split(u'\n')) {
    // Trimming also removes the carriage return that a file with Windows line ends leaves after
    // the split.
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype eq = line.indexOf(u'=');
    // Skips a line without an equals sign (-1) and one with nothing before it (0).
    if (eq <= 0) continue;
    // The quotes come off after the trimming, so spaces inside them survive. A # after the value
    // does not start a comment; it becomes part of the value.
    values.insert(line.left(eq).trimmed(), unquoted(line.mid(eq + 1).trimmed()));
  }
  return values;
}

// Encodes an id so that it stays one path segment: a/b c becomes a%2Fb%20c, and its slash cannot
// add a level to the path.
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// rest is appended as it stands, so it must start with its own slash, and ids within it must
// already have gone through segment().
QString groupPath(const QString& groupId, const QString& rest = {}) {
  return QStringLiteral("/groups/") + segment(groupId) + rest;
}

}  // namespace

bool ApiConstants::loadEnvironmentFrom(const QString& path) {
  Environment& env = environment();
  // Cleared before the file is opened, so a failed load leaves nothing of an earlier one: the
  // environment then counts as not loaded.
  env = Environment{};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    devlog::write(QStringLiteral("Environment file not loaded: ") + path + QStringLiteral(": ") + file.errorString());
    return false;
  }
  const QString text = QString::fromUtf8(file.readAll());
  // A file of nothing but white space is refused like one that cannot be opened.
  if (text.trimmed().isEmpty()) {
    devlog::write(QStringLiteral("Environment file not loaded: ") + path + QStringLiteral(" is empty"));
    return false;
  }
  env.values = parseLines(text);
  env.loaded = true;
  return true;
}

bool ApiConstants::loadEnvironment() {
  // A variable that is set but empty counts as unset, and the built-in file is used.
  const QString overridePath = qEnvironmentVariable("VARNOK_ENV_FILE");
  return loadEnvironmentFrom(overridePath.isEmpty() ? QString::fromLatin1(kResourcePath) : overridePath);
}

bool ApiConstants::environmentLoaded() { return environment().loaded; }

// Trailing slashes are cut because the paths below begin with one. A value of nothing but slashes
// ends up empty and gets the placeholder, just as a missing one does.
QString ApiConstants::baseUrl() {
  const Environment& env = environment();
  if (!env.loaded) throw NotInitialisedError();
  QString base = env.values.value(QStringLiteral("BASE_URL"));
  while (base.endsWith(u'/')) base.chop(1);
  return base.isEmpty() ? QString::fromLatin1(kPlaceholderBaseUrl) : base;
}

// The default from the build replaces a missing or empty key, but only once a file has been
// loaded; before that the call throws.
QString ApiConstants::apiKey() {
  const Environment& env = environment();
  if (!env.loaded) throw NotInitialisedError();
  const QString key = env.values.value(QStringLiteral("API_KEY"));
  return key.isEmpty() ? QStringLiteral(VARNOK_DEFAULT_API_KEY) : key;
}

// Does not throw before a load: an empty string then means that no address was given.
QString ApiConstants::updateManifestUrl() { return environment().values.value(QStringLiteral("UPDATE_MANIFEST_URL")); }

// Trimmed again because spaces inside quotes outlast the parsing.
QString ApiConstants::updateCaCertificatesFile() {
  return environment().values.value(QStringLiteral("UPDATE_CA_CERTIFICATES")).trimmed();
}

QString ApiConstants::paybillNumber() {
  const QString number = environment().values.value(QStringLiteral("MPESA_PAYBILL_NUMBER")).trimmed();
  // The operator's test short code, for builds that were given no number of their own.
  return number.isEmpty() ? QStringLiteral("174379") : number;
}

// From here on the functions return paths without the host; baseUrl() supplies what goes before
// them.
QString ApiConstants::authLogin() { return QStringLiteral("/auth/login"); }
QString ApiConstants::authRefresh() { return QStringLiteral("/auth/refresh"); }
QString ApiConstants::authResetPassword() { return QStringLiteral("/auth/reset-password"); }
QString ApiConstants::groups() { return QStringLiteral("/groups"); }
QString ApiConstants::photosUpload() { return QStringLiteral("/photos/upload"); }
QString ApiConstants::mpesaStkPush() { return QStringLiteral("/mpesa/stk-push"); }
QString ApiConstants::mpesaStkQuery() { return QStringLiteral("/mpesa/stk-query"); }
QString ApiConstants::mpesaPaybillQuery() { return QStringLiteral("/mpesa/paybill-query"); }
QString ApiConstants::group(const QString& groupId) { return groupPath(groupId); }
QString ApiConstants::products(const QString& groupId) { return groupPath(groupId, QStringLiteral("/products")); }
// Each id is encoded on its own, so the slashes between the parts remain separators: g1 and p1
// give /groups/g1/products/p1.
QString ApiConstants::product(const QString& groupId, const QString& productId) {
  return groupPath(groupId, QStringLiteral("/products/") + segment(productId));
}
// Extends product(), so a change to that path carries over to this one.
QString ApiConstants::adjustStock(const QString& groupId, const QString& productId) {
  return product(groupId, productId) + QStringLiteral("/adjust-stock");
}
QString ApiConstants::sales(const QString& groupId) { return groupPath(groupId, QStringLiteral("/sales")); }
QString ApiConstants::markSalePaid(const QString& groupId, const QString& saleId) {
  return groupPath(groupId, QStringLiteral("/sales/") + segment(saleId) + QStringLiteral("/mark-paid"));
}
QString ApiConstants::customers(const QString& groupId) { return groupPath(groupId, QStringLiteral("/customers")); }
QString ApiConstants::customer(const QString& groupId, const QString& customerId) {
  return groupPath(groupId, QStringLiteral("/customers/") + segment(customerId));
}
// Follows customer() in the same way: c1 in group g1 gives /groups/g1/customers/c1/payments.
QString ApiConstants::customerPayment(const QString& groupId, const QString& customerId) {
  return customer(groupId, customerId) + QStringLiteral("/payments");
}
QString ApiConstants::expenses(const QString& groupId) { return groupPath(groupId, QStringLiteral("/expenses")); }
QString ApiConstants::expense(const QString& groupId, const QString& expenseId) {
  return groupPath(groupId, QStringLiteral("/expenses/") + segment(expenseId));
}
QString ApiConstants::income(const QString& groupId) { return groupPath(groupId, QStringLiteral("/income")); }
QString ApiConstants::incomeEntry(const QString& groupId, const QString& incomeId) {
  return groupPath(groupId, QStringLiteral("/income/") + segment(incomeId));
}
QString ApiConstants::stockIn(const QString& groupId) { return groupPath(groupId, QStringLiteral("/stock/in")); }
QString ApiConstants::stockOut(const QString& groupId) { return groupPath(groupId, QStringLiteral("/stock/out")); }
QString ApiConstants::salesReport(const QString& groupId) { return groupPath(groupId, QStringLiteral("/reports/sales")); }
QString ApiConstants::stockReport(const QString& groupId) { return groupPath(groupId, QStringLiteral("/reports/stock")); }
QString ApiConstants::dashboard(const QString& groupId) { return groupPath(groupId, QStringLiteral("/dashboard")); }
QString ApiConstants::messages(const QString& groupId) { return groupPath(groupId, QStringLiteral("/messages")); }
// The action comes after the encoded message id, as in /groups/g1/messages/m1/poll/vote; the three
// message actions below are built alike.
QString ApiConstants::pollVote(const QString& groupId, const QString& messageId) {
  return groupPath(groupId, QStringLiteral("/messages/") + segment(messageId) + QStringLiteral("/poll/vote"));
}
QString ApiConstants::messageReact(const QString& groupId, const QString& messageId) {
  return groupPath(groupId, QStringLiteral("/messages/") + segment(messageId) + QStringLiteral("/react"));
}
QString ApiConstants::guarantorMessageAction(const QString& groupId, const QString& messageId) {
  return groupPath(groupId, QStringLiteral("/messages/") + segment(messageId) + QStringLiteral("/guarantor-action"));
}
QString ApiConstants::loanMessageAction(const QString& groupId, const QString& messageId) {
  return groupPath(groupId, QStringLiteral("/messages/") + segment(messageId) + QStringLiteral("/loan-action"));
}
QString ApiConstants::groupAccounts(const QString& groupId) { return groupPath(groupId, QStringLiteral("/accounts")); }
QString ApiConstants::groupSettings(const QString& groupId) { return groupPath(groupId, QStringLiteral("/settings")); }
QString ApiConstants::groupMembers(const QString& groupId) { return groupPath(groupId, QStringLiteral("/members")); }
// The path names the member alone, without the removal, which is why memberRole() can build on it.
QString ApiConstants::removeMember(const QString& groupId, const QString& userId) {
  return groupPath(groupId, QStringLiteral("/members/") + segment(userId));
}
// Gives /groups/g1/members/u1/role for user u1 in group g1.
QString ApiConstants::memberRole(const QString& groupId, const QString& userId) {
  return removeMember(groupId, userId) + QStringLiteral("/role");
}
// Users are addressed outside any group, so this does not go through groupPath() and has to encode
// the id itself.
QString ApiConstants::user(const QString& userId) { return QStringLiteral("/users/") + segment(userId); }
