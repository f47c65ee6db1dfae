#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>

namespace service {

class Database;
class LargeAnswers;
class Revisions;

// What every route needs to know about the running service.
struct ServiceContext {
  Database* db = nullptr;  // Not owned.
  Revisions* revisions = nullptr;  // Not owned; null tags listings by their bodies.
  LargeAnswers* largeAnswers = nullptr;  // Not owned; null bounds no one's large answers.
  QByteArray apiKey;
  std::chrono::seconds accessTtl{3600};
  std::chrono::seconds refreshTtl{30 * 24 * 3600};
  QString dataDir;
  // The address under which this service serves what it hands out (uploaded pictures);
  // fixed at listen time rather than taken from the request's Host header.
  QString publicBaseUrl;
};

}  // namespace service
