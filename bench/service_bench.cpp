// The local service at a real shop's size, as a second till sees it: how long a small
// request waits while other clients pull the whole sales listing at once, beside the same
// request with nothing else going on; and an unchanged listing's 304 beside its 200.
#include "bench/bench.h"

#include "support/service_client.h"
#include "support/service_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QNetworkRequest requestFor(const ServiceFixture& service, const QString& path, const QString& token) {
  QNetworkRequest request(QUrl(service.baseUrl() + path));
  request.setRawHeader("X-API-Key", service.apiKey().toUtf8());
  request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  return request;
}

// The worst time the probe request took while `load` listings of `heavy` ran at once, each
// on a client (and so a connection) of its own.
double worstProbeMs(const ServiceFixture& service, const QString& token, const QString& probe, const QString& heavy,
                    int load) {
  std::vector<std::unique_ptr<QNetworkAccessManager>> clients;
  int running = 0;
  for (int i = 0; i < load; ++i) {
    clients.push_back(std::make_unique<QNetworkAccessManager>());
    QNetworkReply* reply = clients.back()->get(requestFor(service, heavy, token));
    ++running;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &running] {
      --running;
      reply->deleteLater();
    });
  }
  QNetworkAccessManager prober;
  double worst = 0;
  QElapsedTimer limit;
  limit.start();
  do {
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = prober.get(requestFor(service, probe, token));
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
    reply->deleteLater();
  } while (running > 0 && limit.elapsed() < 120'000);
  return worst;
}

}  // namespace

BENCH_FIGURE("service.reads", [](bench::Report& r) {
  ServiceFixture service({QStringLiteral("--seed-scale")});
  if (!service.isRunning()) {
    r.line(QStringLiteral("service.reads: the service did not start: ") + service.errorString());
    return;
  }
  ServiceClient client(service);
  const QString token = client.token(ServiceFixture::demoEmail());
  const QString shop = client.shopId(token);
  const QString probe = QStringLiteral("/groups/") + shop;
  const QString sales = QStringLiteral("/groups/%1/sales?canonical=true").arg(shop);

  const double alone = bench::medianMs(10, [&] { (void)client.send("GET", probe, nullptr, token); });
  for (const int load : {1, 8}) {
    r.ratio(QStringLiteral("a group's details while %1 sales listings of 50,000 lines run").arg(load),
            worstProbeMs(service, token, probe, sales, load), alone, QStringLiteral("the same request alone"));
  }

  const ServiceAnswer full = client.send("GET", sales, nullptr, token);
  const QByteArray tag = full.header("ETag");
  const double whole = bench::medianMs(5, [&] { (void)client.send("GET", sales, nullptr, token); });
  const double unchanged =
      bench::medianMs(5, [&] { (void)client.send("GET", sales, nullptr, token, {{"If-None-Match", tag}}); });
  r.ratio(QStringLiteral("the sales listing answered 304 (goal at most 0.05x)"), unchanged, whole,
          QStringLiteral("the same listing answered 200"));
});
