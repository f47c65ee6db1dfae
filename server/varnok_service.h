#pragma once
// The local service: the REST routes over one SQLite file, on the loopback address.
#include "database.h"
#include "http_api.h"
#include "http_server.h"
#include "large_answers.h"
#include "revisions.h"
#include "service_context.h"

#include <QString>

#include <chrono>
#include <memory>

namespace service {

struct ServiceOptions {
  QString dbPath;
  QString dataDir;
  QByteArray apiKey;
  std::chrono::seconds accessTtl{3600};
  std::chrono::seconds refreshTtl{30 * 24 * 3600};
  // A connection that sends nothing for this long is closed.
  std::chrono::seconds idleTimeout{30};
  // What a pushed M-Pesa prompt does unless the control route set another outcome for
  // the next push (mpesa_simulator.h): by default it is confirmed on the third query.
  QString mpesaOutcome = QStringLiteral("confirm:3");
  // How many payment prompts one group may push in any minute: each one rings a
  // customer's phone, so a stolen session or a stuck till cannot flood them.
  int mpesaPushesPerMinute = 6;
};

class VarnokService {
 public:
  // Opens the database and the data folder; throws when either cannot be had.
  explicit VarnokService(const ServiceOptions& options);

  // Listens on 127.0.0.1 (port 0 picks a free one); the port, or 0 on failure.
  [[nodiscard]] quint16 listen(quint16 port);

  [[nodiscard]] Database& database() { return *m_db; }

 private:
  std::unique_ptr<Database> m_db;
  Revisions m_revisions;
  LargeAnswers m_largeAnswers;
  ServiceContext m_context;
  Router m_router;
  // Last, so that it stops (answering what it was handed) before the routes and the
  // database go.
  std::unique_ptr<HttpServer> m_server;
};

}  // namespace service
