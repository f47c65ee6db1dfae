#pragma once
// The service's SQLite file. Every statement is prepared and takes its values through
// bindings; nothing from a request is ever spliced into SQL text.
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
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
  // The first column of the first row, or an invalid QVariant when there is no row.
  [[nodiscard]] QVariant scalar(const QString& sql, const QVariantList& values = {});

  // All or nothing: a throw from work rolls everything back and is passed on.
  void transaction(const std::function<void()>& work);

 private:
  void createSchema();

  QString m_connection;
};

}  // namespace service
