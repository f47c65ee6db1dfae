/*
 * Sends requests to the service and waits for each answer, so a test reads them as plain calls.
 * send() does the work; session() signs in through it and keeps the answer by address, and token()
 * and userId() read from that kept answer. shopId() asks the service anew on each call.
 */
#include "support/service_client.h"

#include "support/service_fixture.h"

#include <QNetworkReply>
#include <QSignalSpy>

QString ServiceAnswer::error() const {
  return json.is_object() && json.contains("error") && json["error"].is_string() ? json::toQString(json["error"])
                                                                                 : QString();
}

ServiceAnswer ServiceClient::send(const QByteArray& method, const QString& path, const Json& body,
                                  const QString& bearer, const Headers& headers) {
  QNetworkRequest request(QUrl(m_service.baseUrl() + path));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("X-API-Key", m_service.apiKey().toUtf8());
  if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // A null body sends no bytes at all, which suits a GET.
  QNetworkReply* reply = m_net.sendCustomRequest(request, method, body.is_null() ? QByteArray() : json::dump(body));
  QSignalSpy done(reply, &QNetworkReply::finished);
  // A reply that has already finished will not signal again, and waiting for it would cost the
  // full 20 s.
  if (!reply->isFinished()) done.wait(20000);
  ServiceAnswer answer;
  // Stays 0 when no HTTP answer came, for instance on a refused connection.
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.raw = reply->readAll();
  answer.headers = reply->rawHeaderPairs();
  // Parses without exceptions: a body that is not JSON comes back discarded and is turned into
  // null below.
  answer.json = Json::parse(answer.raw.toStdString(), nullptr, false);
  if (answer.json.is_discarded()) answer.json = nullptr;
  reply->deleteLater();
  return answer;
}

QByteArray ServiceAnswer::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// The reference points into the hash, so copy what you need before asking for another address,
// whose insertion may move the entries.
const Json& ServiceClient::session(const QString& email) {
  if (!m_sessions.contains(email)) {
    const Json body{{"email", email.toStdString()}, {"password", m_service.demoPassword().toStdString()}};
    m_sessions.insert(email, send("POST", QStringLiteral("/auth/login"), body).json);
  }
  return m_sessions[email];
}

QString ServiceClient::token(const QString& email) { return json::toQString(session(email)["accessToken"]); }

QString ServiceClient::userId(const QString& email) { return json::toQString(session(email)["user"]["id"]); }

QString ServiceClient::shopId(const QString& bearer) {
  const ServiceAnswer groups = send("GET", QStringLiteral("/groups?canonical=true"), nullptr, bearer);
  if (!groups.json.is_object() || !groups.json.contains("groups")) return {};
  // The first group with the shop's name wins; without one the result is empty.
  for (const Json& g : groups.json["groups"]) {
    if (g.value("name", std::string()) == ServiceFixture::businessGroupName().toStdString())
      return json::toQString(g["id"]);
  }
  return {};
}
