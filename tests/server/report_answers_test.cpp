// A group's report at a real shop's size is megabytes: every member may read it, but one
// user has only a few of them on their way at once, so readers that ask and never read
// cannot make the service hold more; a reader that goes gives its share back.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kShare = 4;

// A connection that asks for `path` and reads no more than the answer's status line, with
// a small receive window, so that a large answer stays with the service.
class StalledReader {
 public:
  StalledReader(const ServiceFixture& service, const QString& path, const QString& token) {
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
    timeval limit{20, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char status[12];
    qsizetype got = 0;
    while (got < qsizetype(sizeof status)) {
      const ssize_t n = ::recv(m_fd, status + got, sizeof status - size_t(got), 0);
      if (n <= 0) return;
      got += n;
    }
    m_status = QByteArray(status + 9, 3).toInt();
  }
  ~StalledReader() { close(); }
  StalledReader(StalledReader&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_status(other.m_status) {}
  StalledReader(const StalledReader&) = delete;
  StalledReader& operator=(const StalledReader&) = delete;
  StalledReader& operator=(StalledReader&&) = delete;

  [[nodiscard]] int status() const { return m_status; }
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

 private:
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_owner;
  QString m_shop;
};

VARNOK_TEST_MAIN(ReportAnswersTest)
#include "report_answers_test.moc"
