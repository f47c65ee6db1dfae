/*
 * Assembles the service: opens the database, prepares the data folder, fills the context the
 * routes work with, registers the routes and then creates the server over the router. Construction
 * does not start listening; listen() does that and completes the context with the address.
 */
#include "varnok_service.h"

#include "mpesa_simulator.h"
#include "routes.h"

#include <QDir>
#include <QFile>

namespace service {

VarnokService::VarnokService(const ServiceOptions& options)
    : m_db(std::make_unique<Database>(options.dbPath)), m_router(m_context) {
  // mkpath also succeeds when the folder already exists, so a restart passes here.
  if (!QDir().mkpath(options.dataDir))
    throw std::runtime_error("Cannot create the data folder " + options.dataDir.toStdString());
  QFile::setPermissions(options.dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // These are plain pointers to members of this object, which keeps the ownership.
  m_context.db = m_db.get();
  m_context.revisions = &m_revisions;
  m_context.largeAnswers = &m_largeAnswers;
  m_context.apiKey = options.apiKey;
  m_context.accessTtl = options.accessTtl;
  m_context.refreshTtl = options.refreshTtl;
  m_context.dataDir = QDir(options.dataDir).absolutePath();

  addAuthRoutes(m_router);
  addGroupRoutes(m_router);
  addUserRoutes(m_router);
  addPhotoRoutes(m_router);
  addProductRoutes(m_router);
  addStockRoutes(m_router);
  addSaleRoutes(m_router);
  addCustomerRoutes(m_router);
  addCustomerPaymentRoutes(m_router);
  addReportRoutes(m_router);
  addDashboardRoutes(m_router);
  addExpenseRoutes(m_router);
  addChatRoutes(m_router);
  // An outcome that does not parse ends construction before any server exists.
  const auto outcome = MpesaOutcome::parse(options.mpesaOutcome);
  if (!outcome) throw std::runtime_error("Unknown M-Pesa outcome " + options.mpesaOutcome.toStdString());
  addMpesaRoutes(m_router, std::make_shared<MpesaSimulator>(*outcome), options.mpesaPushesPerMinute);

  HttpServerOptions http;
  http.idleTimeout = options.idleTimeout;
  m_server = std::make_unique<HttpServer>(m_router, http);
}

quint16 VarnokService::listen(quint16 port) {
  const quint16 bound = m_server->listen(port);
  // Built from the port actually bound, since a requested 0 is not the real one. After a failure
  // the address stays unchanged.
  if (bound) m_context.publicBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(bound);
  return bound;
}

}  // namespace service
