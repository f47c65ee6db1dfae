#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>

namespace service {

class Database;

// What every route needs to know about the running service.
struct ServiceContext {
  Database* db = nullptr;  // Not owned.
  QByteArray apiKey;
  std::chrono::seconds accessTtl{3600};
  std::chrono::seconds refreshTtl{30 * 24 * 3600};
  QString dataDir;
  // The address under which this service serves what it hands out (uploaded pictures);
  // fixed at listen time rather than taken from the request's Host header.
  QString publicBaseUrl;
};

}  // namespace service
