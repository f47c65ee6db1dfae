// A group's report at a real shop's size is megabytes: every member may read it, but one
// user has only a few of them on their way at once, so readers that ask and never read
// cannot make the service hold more; a reader that goes gives its share back. The sales
// and stock listings are as large and are written in pieces as they are read: they hold
// every record once, as the reports do, and other requests are answered while they are
// made.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kShare = 4;

// A connection that asks for `path` and reads no more than the answer's status line, with
// a small receive window, so that a large answer stays with the service.
class StalledReader {
 public:
  // Asks, and waits for the status line unless `wait` is false (status() waits then).
  StalledReader(const ServiceFixture& service, const QString& path, const QString& token, bool wait = true) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int window = 4096;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(service.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const QByteArray head = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: " +
                            service.apiKey().toUtf8() + "\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n";
    if (::send(m_fd, head.constData(), size_t(head.size()), 0) != head.size()) return;
    timeval limit{60, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (wait) (void)status();
  }
  ~StalledReader() { close(); }
  StalledReader(StalledReader&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_status(other.m_status) {}
  StalledReader(const StalledReader&) = delete;
  StalledReader& operator=(const StalledReader&) = delete;
  StalledReader& operator=(StalledReader&&) = delete;

  // Whether any of the answer has come, without waiting for it.
  [[nodiscard]] bool answerBegun() const {
    char byte = 0;
    return m_status != 0 || (m_fd >= 0 && ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0);
  }
  // The answer's status, read once it comes (0 when none came).
  [[nodiscard]] int status() {
    if (m_status != 0 || m_fd < 0) return m_status;
    char status[12];
    qsizetype got = 0;
    while (got < qsizetype(sizeof status)) {
      const ssize_t n = ::recv(m_fd, status + got, sizeof status - size_t(got), 0);
      if (n <= 0) return 0;
      got += n;
    }
    m_status = QByteArray(status + 9, 3).toInt();
    return m_status;
  }
  void close() {
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
  }

 private:
  int m_fd = -1;
  int m_status = 0;
};

}  // namespace

class ReportAnswersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>(QStringList{QStringLiteral("--seed-scale")});
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_owner = m_client->token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_owner);
    QVERIFY(!m_shop.isEmpty());
  }

  void aMemberHasOnlyAFewLargeAnswersOnTheirWayAtOnce_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("role");
    QTest::newRow("sales") << QStringLiteral("sales") << QStringLiteral("No Role");
    QTest::newRow("stock") << QStringLiteral("stock") << QStringLiteral("Edit Group");
  }
  void aMemberHasOnlyAFewLargeAnswersOnTheirWayAtOnce() {
    QFETCH(QString, report);
    QFETCH(QString, role);
    const QString path = QStringLiteral("/groups/%1/reports/%2").arg(m_shop, report);
    const QString reader = m_client->token(ServiceFixture::memberEmail(role));
    // Whatever the role: the reports are every member's.
    const ServiceAnswer read = m_client->send("GET", path, nullptr, reader);
    QCOMPARE(read.status, 200);
    QVERIFY(read.raw.size() > 4 * 1024 * 1024);

    std::vector<StalledReader> held;
    for (int i = 0; i < kShare; ++i) {
      held.emplace_back(*m_service, path, reader);
      QCOMPARE(held.back().status(), 200);
    }
    const ServiceAnswer refused = m_client->send("GET", path, nullptr, reader);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.error(),
             QStringLiteral("Too many reports are on their way to you at once. Please wait and try again."));
    // The share is each user's own, and a poll whose tag still holds costs none of it.
    QCOMPARE(m_client->send("GET", path, nullptr, m_owner).status, 200);
    QCOMPARE(m_client->send("GET", path, nullptr, reader, {{"If-None-Match", read.header("ETag")}}).status, 304);

    // A reader that goes gives its share back.
    held.front().close();
    QTRY_COMPARE_WITH_TIMEOUT(m_client->send("GET", path, nullptr, reader).status, 200, 15000);
  }

  // Written a record at a time, a listing still holds each record once, newest first:
  // the same records as the sales report's cash and credit lines together, and the very
  // stock-out lines of the stock report.
  void aListingWrittenInPiecesHoldsEveryRecordOnce() {
    const ServiceAnswer listing =
        m_client->send("GET", QStringLiteral("/groups/%1/sales?canonical=true").arg(m_shop), nullptr, m_owner);
    QCOMPARE(listing.status, 200);
    QVERIFY(listing.raw.size() > 16 * 256 * 1024);  // many pieces
    QVERIFY(listing.json.is_object() && listing.json.size() == 1);
    const Json& sales = listing.json.at("sales");
    const ServiceAnswer report =
        m_client->send("GET", QStringLiteral("/groups/%1/reports/sales").arg(m_shop), nullptr, m_owner);
    QCOMPARE(report.status, 200);
    std::map<std::string, Json> reported;
    for (const char* part : {"cashSales", "creditSales"})
      for (const Json& record : report.json.at(part)) reported.emplace(record.at("id").get<std::string>(), record);
    QCOMPARE(qsizetype(sales.size()), qsizetype(reported.size()));
    QVERIFY(sales.size() >= 50'000);
    qint64 newest = std::numeric_limits<qint64>::max();
    for (const Json& record : sales) {
      const auto same = reported.find(record.at("id").get<std::string>());
      QVERIFY2(same != reported.end() && same->second == record, record.dump().c_str());
      reported.erase(same);  // so a record listed twice is caught
      QVERIFY(record.at("date").get<qint64>() <= newest);
      newest = record.at("date").get<qint64>();
    }

    const ServiceAnswer stockOut =
        m_client->send("GET", QStringLiteral("/groups/%1/stock/out?canonical=true").arg(m_shop), nullptr, m_owner);
    const ServiceAnswer stock =
        m_client->send("GET", QStringLiteral("/groups/%1/reports/stock").arg(m_shop), nullptr, m_owner);
    QCOMPARE(stockOut.status, 200);
    QVERIFY(stockOut.json.is_object() && stockOut.json.size() == 1);
    QVERIFY(stockOut.json.at("stockOut").size() >= 50'000);
    QVERIFY(stockOut.json.at("stockOut") == stock.json.at("stockOut"));
  }

  // While tills pull the whole sales listing at once, a group's details are read and a
  // customer is written; the listings then come, whole.
  void otherRequestsAreAnsweredWhileListingsAreWritten() {
    const QString path = QStringLiteral("/groups/%1/sales?canonical=true").arg(m_shop);
    std::vector<StalledReader> listings;
    for (int i = 0; i < 8; ++i) listings.emplace_back(*m_service, path, m_owner, /*wait=*/false);

    QCOMPARE(m_client->send("GET", QStringLiteral("/groups/") + m_shop, nullptr, m_owner).status, 200);
    const Json customer{{"id", "c-while-listing"}, {"name", "Wanjiku"},     {"phone", "0711"},
                        {"email", nullptr},        {"address", nullptr},   {"balance", 0.0},
                        {"creditLimit", 0.0},      {"notes", nullptr},     {"isActive", true}};
    QCOMPARE(m_client->send("POST", QStringLiteral("/groups/%1/customers").arg(m_shop), customer, m_owner).status,
             201);
    QVERIFY(std::any_of(listings.begin(), listings.end(), [](const StalledReader& l) { return !l.answerBegun(); }));
    for (StalledReader& l : listings) QCOMPARE(l.status(), 200);
  }

 private:
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_owner;
  QString m_shop;
};

VARNOK_TEST_MAIN(ReportAnswersTest)
#include "report_answers_test.moc"
