#pragma once
// The service's SQLite file. Every statement is prepared and takes its values through
// bindings; nothing from a request is ever spliced into SQL text. Each thread that uses
// it gets its own connection to the file (Qt's connections belong to one thread); the
// service lock makes sure one handler at a time uses any of them.
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <mutex>
#include <stdexcept>

namespace service {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  // Opens (or creates) the file and its schema; throws DatabaseError when it cannot.
  explicit Database(const QString& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one statement with its "?" placeholders bound in order; the query is
  // positioned before its first row.
  QSqlQuery exec(const QString& sql, const QVariantList& values = {});
  // A statement prepared once on this thread's connection, for a write of many rows to
  // run with run() for each of them rather than prepare it again every time.
  QSqlQuery prepare(const QString& sql);
  // Runs a prepared statement with its "?" placeholders bound in order.
  static void run(QSqlQuery& query, const QVariantList& values);
  // The first column of the first row, or an invalid QVariant when there is no row.
  [[nodiscard]] QVariant scalar(const QString& sql, const QVariantList& values = {});

  // All or nothing: a throw from work rolls everything back and is passed on.
  void transaction(const std::function<void()>& work);

 private:
  void createSchema();
  // This thread's connection, opened on first use.
  QSqlDatabase connection();

  QString m_path;
  QString m_connection;  // the prefix of every thread's connection name
  std::mutex m_namesLock;
  QStringList m_names;
};

}  // namespace service
