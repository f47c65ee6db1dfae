#pragma once
// A plain HTTP client bound to one running varnok-service, knowing nothing of
// ApiService: for tests of the service's routes and for looking at what the service
// holds while the application's own client is under test.
//
//   ServiceClient client(service);
//   const QString token = client.token(ServiceFixture::demoEmail());
//   const auto answer = client.send("GET", "/groups/" + client.shopId(token) + "/sales", {}, token);
#include "core/utils/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

class ServiceFixture;

struct ServiceAnswer {
  int status = 0;
  QByteArray raw;
  QList<QPair<QByteArray, QByteArray>> headers;
  Json json;  // null when the body is not JSON

  [[nodiscard]] QString error() const;
  // A header's value (names compare without case); empty when absent.
  [[nodiscard]] QByteArray header(const QByteArray& name) const;
};

class ServiceClient {
 public:
  using Headers = QList<QPair<QByteArray, QByteArray>>;

  explicit ServiceClient(const ServiceFixture& service) : m_service(service) {}

  ServiceAnswer send(const QByteArray& method, const QString& path, const Json& body = nullptr,
                     const QString& bearer = {}, const Headers& headers = {});

  // Signs in once per address (each sign-in costs a password hash on the service).
  const Json& session(const QString& email);
  [[nodiscard]] QString token(const QString& email);
  [[nodiscard]] QString userId(const QString& email);
  // The id of the demo business group, as the caller sees it.
  [[nodiscard]] QString shopId(const QString& bearer);

 private:
  const ServiceFixture& m_service;
  QNetworkAccessManager m_net;
  QHash<QString, Json> m_sessions;
};
