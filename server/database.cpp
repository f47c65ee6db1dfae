#include "database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QUuid>

namespace service {

namespace {

const char* const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS users (
         id TEXT PRIMARY KEY,
         email TEXT NOT NULL UNIQUE COLLATE NOCASE,
         password_hash TEXT NOT NULL,
         profile TEXT NOT NULL DEFAULT '{}',
         created_at INTEGER NOT NULL,
         updated_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS tokens (
         digest TEXT PRIMARY KEY,
         user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         kind TEXT NOT NULL CHECK (kind IN ('access', 'refresh')),
         expires_at INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS tokens_expiry ON tokens (expires_at))",
    R"(CREATE TABLE IF NOT EXISTS business_groups (
         id TEXT PRIMARY KEY,
         name TEXT NOT NULL,
         image TEXT,
         admin_id TEXT NOT NULL REFERENCES users(id),
         is_business_group INTEGER NOT NULL DEFAULT 0,
         is_group INTEGER NOT NULL DEFAULT 1,
         last_message TEXT,
         timestamp INTEGER NOT NULL,
         restrict_money_after_loan_request INTEGER NOT NULL DEFAULT 0,
         require_admin_approval_for_loans INTEGER NOT NULL DEFAULT 0,
         allow_member_statement_access INTEGER NOT NULL DEFAULT 0,
         allow_direct_member_withdrawals INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS group_members (
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         role TEXT NOT NULL,
         joined_at INTEGER NOT NULL,
         PRIMARY KEY (group_id, user_id)))",
    R"(CREATE TABLE IF NOT EXISTS products (
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         id TEXT NOT NULL,
         name TEXT NOT NULL,
         description TEXT NOT NULL DEFAULT '',
         barcode TEXT NOT NULL DEFAULT '',
         code TEXT NOT NULL DEFAULT '',
         image TEXT NOT NULL DEFAULT '',
         buying_price REAL NOT NULL DEFAULT 0,
         unit_price REAL NOT NULL DEFAULT 0,
         wholesale_price REAL NOT NULL DEFAULT 0,
         special_price REAL NOT NULL DEFAULT 0,
         tax_rate REAL NOT NULL DEFAULT 16,
         available_stock INTEGER NOT NULL DEFAULT 0,
         reorder_level INTEGER NOT NULL DEFAULT 10,
         measuring_unit TEXT NOT NULL DEFAULT 'pcs',
         category TEXT NOT NULL DEFAULT '',
         is_active INTEGER NOT NULL DEFAULT 1,
         date INTEGER NOT NULL,
         PRIMARY KEY (group_id, id)))",
    R"(CREATE TABLE IF NOT EXISTS stock_lines (
         id TEXT PRIMARY KEY,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         direction TEXT NOT NULL CHECK (direction IN ('in', 'out')),
         product_id TEXT NOT NULL,
         name TEXT NOT NULL,
         measuring_unit TEXT NOT NULL,
         buying_price REAL NOT NULL,
         unit_price REAL NOT NULL,
         quantity INTEGER NOT NULL,
         unit INTEGER NOT NULL DEFAULT 1,
         date INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS stock_lines_by_group ON stock_lines (group_id, direction, date))",
    R"(CREATE TABLE IF NOT EXISTS photos (
         name TEXT PRIMARY KEY,
         owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         upload_type TEXT NOT NULL,
         associated_id TEXT NOT NULL,
         content_type TEXT NOT NULL,
         size INTEGER NOT NULL,
         created_at INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS group_idempotency_keys (
         group_id TEXT NOT NULL,
         key TEXT NOT NULL,
         fingerprint TEXT NOT NULL,
         status INTEGER NOT NULL,
         body TEXT NOT NULL,
         created_at INTEGER NOT NULL,
         PRIMARY KEY (group_id, key)))",
    // A customer's id is the till's own and unique within its group only, so that taking
    // an id says nothing of other groups.
    R"(CREATE TABLE IF NOT EXISTS customers (
         id TEXT NOT NULL,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         name TEXT NOT NULL,
         phone TEXT NOT NULL DEFAULT '',
         email TEXT,
         address TEXT,
         balance REAL NOT NULL DEFAULT 0,
         credit_limit REAL NOT NULL DEFAULT 0,
         notes TEXT,
         is_active INTEGER NOT NULL DEFAULT 1,
         created_at INTEGER NOT NULL,
         PRIMARY KEY (group_id, id)))",
    R"(CREATE INDEX IF NOT EXISTS customers_group ON customers (group_id))",
    // One row per sold product line; a posted sale with three lines is three records.
    // amount_due is the line's share of the sale's total (its tax included), what a
    // credit line adds to the customer's debt; null for lines recorded without a total,
    // which owe their price times quantity.
    R"(CREATE TABLE IF NOT EXISTS sales (
         id TEXT PRIMARY KEY,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         product_id TEXT NOT NULL,
         name TEXT NOT NULL,
         unit_price REAL NOT NULL,
         buying_price REAL NOT NULL,
         quantity INTEGER NOT NULL,
         date INTEGER NOT NULL,
         payment_status INTEGER NOT NULL,
         is_credit INTEGER NOT NULL,
         customer_id TEXT,
         person_name TEXT NOT NULL,
         payment_method TEXT,
         recorded_by TEXT NOT NULL,
         amount_due REAL))",
    R"(CREATE INDEX IF NOT EXISTS sales_group_date ON sales (group_id, date))",
    // Money a customer paid against the debt. A payment settles the customer's open
    // credit sale records oldest first; what each record has received so far is kept
    // apart from the record, which flips to paid once the whole of it is covered.
    R"(CREATE TABLE IF NOT EXISTS customer_payments (
         id TEXT PRIMARY KEY,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         customer_id TEXT NOT NULL,
         amount REAL NOT NULL,
         method TEXT NOT NULL,
         notes TEXT NOT NULL DEFAULT '',
         recorded_by TEXT NOT NULL,
         created_at INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS customer_payments_customer ON customer_payments (group_id, customer_id))",
    R"(CREATE TABLE IF NOT EXISTS sale_settlements (
         sale_id TEXT PRIMARY KEY REFERENCES sales(id) ON DELETE CASCADE,
         amount_paid REAL NOT NULL))",
    // Expenses and income: the four facts the application sends, plus the service's own
    // source and sales flag of an income entry.
    R"(CREATE TABLE IF NOT EXISTS money_entries (
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         kind TEXT NOT NULL CHECK (kind IN ('expense', 'income')),
         id TEXT NOT NULL,
         name TEXT NOT NULL,
         price REAL NOT NULL,
         timestamp INTEGER NOT NULL,
         source TEXT,
         is_sales_income INTEGER NOT NULL DEFAULT 0,
         recorded_by TEXT NOT NULL,
         PRIMARY KEY (group_id, kind, id)))",
    R"(CREATE INDEX IF NOT EXISTS money_entries_by_time ON money_entries (group_id, kind, timestamp))",
    // The chat: a message's own fields as JSON (what it says, its card details), with its
    // picture or voice note by stored file name, so that their addresses follow the
    // service's own; reactions and poll votes apart, one row per user.
    R"(CREATE TABLE IF NOT EXISTS chat_messages (
         id TEXT PRIMARY KEY,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         sender_id TEXT NOT NULL,
         timestamp INTEGER NOT NULL,
         fields TEXT NOT NULL,
         photo TEXT,
         voice_note TEXT))",
    R"(CREATE INDEX IF NOT EXISTS chat_messages_by_time ON chat_messages (group_id, timestamp))",
    R"(CREATE TABLE IF NOT EXISTS chat_reactions (
         message_id TEXT NOT NULL REFERENCES chat_messages(id) ON DELETE CASCADE,
         emoji TEXT NOT NULL,
         user_id TEXT NOT NULL,
         PRIMARY KEY (message_id, emoji, user_id)))",
    R"(CREATE TABLE IF NOT EXISTS chat_poll_votes (
         message_id TEXT NOT NULL REFERENCES chat_messages(id) ON DELETE CASCADE,
         user_id TEXT NOT NULL,
         option_id TEXT NOT NULL,
         PRIMARY KEY (message_id, user_id)))",
    R"(CREATE TABLE IF NOT EXISTS chat_media (
         name TEXT PRIMARY KEY,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         content_type TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS group_accounts (
         account_id TEXT PRIMARY KEY,
         group_id TEXT NOT NULL REFERENCES business_groups(id) ON DELETE CASCADE,
         account_number TEXT NOT NULL,
         account_type TEXT NOT NULL,
         balance REAL NOT NULL DEFAULT 0,
         created_timestamp INTEGER NOT NULL,
         created_by TEXT NOT NULL,
         is_active INTEGER NOT NULL DEFAULT 1))",
};

// Columns added to a table after files with that table were first written: a file made
// before them gets them (with their defaults) when it is opened.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* declaration;
};
const AddedColumn kAddedColumns[] = {
    {"business_groups", "allow_member_statement_access", "INTEGER NOT NULL DEFAULT 0"},
    {"business_groups", "allow_direct_member_withdrawals", "INTEGER NOT NULL DEFAULT 0"},
    // Each sale line's share of the sale's total, which a credit sale owes.
    {"sales", "amount_due", "REAL"},
};

}  // namespace

Database::Database(const QString& path)
    : m_path(path),
      m_connection(QStringLiteral("varnok-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  // The file holds password hashes: a new one is made readable by its owner alone
  // (SQLite gives its journal files the same mode).
  if (!QFile::exists(path)) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  (void)connection();
  exec(QStringLiteral("PRAGMA journal_mode = WAL"));
  createSchema();
}

Database::~Database() {
  std::lock_guard lock(m_namesLock);
  for (const QString& name : std::as_const(m_names)) QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Database::connection() {
  const QString name = m_connection + u'-' + QString::number(quintptr(QThread::currentThreadId()), 16);
  if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name, false);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  db.setDatabaseName(m_path);
  // Another thread's connection may be finishing a write when this one starts.
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  if (!db.open()) {
    const QString reason = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw DatabaseError("Cannot open the database " + m_path.toStdString() + ": " + reason.toStdString());
  }
  {
    std::lock_guard lock(m_namesLock);
    m_names << name;
  }
  QSqlQuery pragma(db);
  if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
    throw DatabaseError("Cannot turn on foreign keys: " + pragma.lastError().text().toStdString());
  return db;
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery query = prepare(sql);
  run(query, values);
  return query;
}

QSqlQuery Database::prepare(const QString& sql) {
  QSqlQuery query(connection());
  // Rows are read once, in order: nothing keeps the ones already read.
  query.setForwardOnly(true);
  if (!query.prepare(sql)) throw DatabaseError("Cannot prepare: " + query.lastError().text().toStdString());
  return query;
}

void Database::run(QSqlQuery& query, const QVariantList& values) {
  for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(int(i), values.at(i));
  if (!query.exec()) throw DatabaseError("Statement failed: " + query.lastError().text().toStdString());
}

QVariant Database::scalar(const QString& sql, const QVariantList& values) {
  QSqlQuery query = exec(sql, values);
  return query.next() ? query.value(0) : QVariant();
}

void Database::transaction(const std::function<void()>& work) {
  QSqlDatabase db = connection();
  if (!db.transaction()) throw DatabaseError("Cannot begin a transaction: " + db.lastError().text().toStdString());
  try {
    work();
  } catch (...) {
    db.rollback();
    throw;
  }
  if (!db.commit()) {
    const std::string reason = db.lastError().text().toStdString();
    db.rollback();
    throw DatabaseError("Cannot commit: " + reason);
  }
}

void Database::createSchema() {
  // Files from before customers' ids were per group hold them unique across groups: the
  // table is copied into the new shape once, in one transaction.
  const QString customers =
      scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'customers'")).toString();
  if (!customers.isEmpty() && !customers.contains(QLatin1String("PRIMARY KEY (group_id, id)"))) {
    transaction([&] {
      exec(QStringLiteral("ALTER TABLE customers RENAME TO customers_before_group_ids"));
      for (const char* statement : kSchema) exec(QString::fromUtf8(statement));
      exec(
          QStringLiteral("INSERT INTO customers (id, group_id, name, phone, email, address, balance, credit_limit, "
                         "notes, is_active, created_at) SELECT id, group_id, name, phone, email, address, balance, "
                         "credit_limit, notes, is_active, created_at FROM customers_before_group_ids"));
      exec(QStringLiteral("DROP TABLE customers_before_group_ids"));
    });
  }
  for (const char* statement : kSchema) exec(QString::fromUtf8(statement));
  // Names from the table above only; nothing from a request reaches this SQL.
  for (const AddedColumn& added : kAddedColumns) {
    const QString table = QString::fromLatin1(added.table);
    const QString column = QString::fromLatin1(added.column);
    if (scalar(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}).isValid())
      continue;
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, QString::fromLatin1(added.declaration)));
  }
}

}  // namespace service
