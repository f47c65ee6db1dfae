/*
 * Uploads a small file through PhotoUploadService to a fake HTTP service and checks the parts sent
 * and the address or message that comes back. Each test builds its client with client(), queues an
 * answer or closes the port, and runs attempt(), which turns success or an exception into an
 * Outcome. The photo is written once in initTestCase and shared by the tests.
 */
#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/photo_upload_service.h"
#include "core/utils/friendly_error.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// What an upload ended with: the address, or the sentence a screen would show.
struct Outcome {
  QString url;
  QString shown;
};

// The texts are taken by value because a coroutine keeps its parameters across suspensions, where
// a reference to a temporary could dangle. api is a reference and must outlive the task; the
// callers wait at once.
QCoro::Task<Outcome> attempt(ApiService& api, QString path, QString id, QString type) {
  try {
    // Kept out of the braces: GCC 12 frees a value awaited inside a braced initialiser.
    QString url = co_await PhotoUploadService::instance().upload(api, path, id, type);
    co_return Outcome{url, {}};
  } catch (const std::exception& e) {
    // An exception goes through friendlyError, so the tests compare the wording shown to a user
    // and not the raw error.
    co_return Outcome{{}, friendlyError(e)};
  }
}

}  // namespace

class PhotoUploadServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_photo = m_dir.filePath("shelf.jpg");
    QFile file(m_photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 shelf");
  }

  void uploadSendsTypeAndOwnerAndGivesTheAddress() {
    FakeHttpService fake;
    const auto api = client(fake);
    fake.enqueue(FakeHttpService::json(201, {{"url", "http://127.0.0.1/files/abc.jpg"}}));

    const Outcome outcome = QCoro::waitFor(attempt(*api, m_photo, "p-17", "product"));

    QCOMPARE(outcome.shown, QString());
    QCOMPARE(outcome.url, QStringLiteral("http://127.0.0.1/files/abc.jpg"));
    const auto parts = fake.requests().at(0).parts();
    // The order is part of the check: type, owner, then the file.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).name + '=' + parts.at(0).data, QByteArray("upload_type=product"));
    QCOMPARE(parts.at(1).name + '=' + parts.at(1).data, QByteArray("associated_id=p-17"));
    QCOMPARE(parts.at(2).fileName, QByteArray("shelf.jpg"));
  }

  void refusedOrEmptyUploadGivesItsMessage_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<QString>("shown");
    // A successful status with an empty, null or missing address is still a failed upload.
    QTest::newRow("201 with empty url") << FakeHttpService::json(201, {{"url", ""}}) << "Image upload returned no URL";
    QTest::newRow("200 with null url") << FakeHttpService::json(200, {{"url", nullptr}}) << "Image upload returned no URL";
    QTest::newRow("200 without url") << FakeHttpService::json(200, Json::object()) << "Image upload returned no URL";
    // A refusal shows the error text of its body when there is one, and otherwise the status
    // number.
    QTest::newRow("413 plain text") << FakeHttpService::text(413, "Request Entity Too Large")
                                    << "Image upload failed (413)";
    QTest::newRow("400 with error text") << FakeHttpService::json(400, {{"error", "Only images can be uploaded"}})
                                         << "Only images can be uploaded";
    QTest::newRow("500 with error not text") << FakeHttpService::json(500, {{"error", 1}}) << "Image upload failed (500)";
    QTest::newRow("200 not JSON") << FakeHttpService::text(200, "ok")
                                  << "The server sent an unexpected response. Please try again.";
    // An address of the wrong type is an unexpected answer, unlike the null above, which counts as
    // no address.
    QTest::newRow("200 url not text") << FakeHttpService::json(200, {{"url", 5}})
                                      << "The server sent an unexpected response. Please try again.";
    QTest::newRow("200 JSON array") << FakeHttpService::json(200, Json::array())
                                    << "The server sent an unexpected response. Please try again.";
  }

  void refusedOrEmptyUploadGivesItsMessage() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(QString, shown);
    FakeHttpService fake;
    const auto api = client(fake);
    fake.enqueue(answer);
    const Outcome outcome = QCoro::waitFor(attempt(*api, m_photo, "g1", "chat"));
    QCOMPARE(outcome.url, QString());
    QCOMPARE(outcome.shown, shown);
  }

  void unreachableServiceGivesTheClientsSentence() {
    FakeHttpService fake;
    const auto api = client(fake);
    // Closed after the client was pointed at it, so the upload goes to an address that no longer
    // answers.
    fake.closePort();
    const Outcome outcome = QCoro::waitFor(attempt(*api, m_photo, "", "profile"));
    QCOMPARE(outcome.shown, QStringLiteral("No internet connection. Check your network and try again."));
  }

 private:
  // The environment is set before the client is built. It applies to the whole process, so each
  // test points it at its own fake, which must stay alive while the client is in use.
  std::unique_ptr<ApiService> client(const FakeHttpService& fake) {
    testenv::pointEnvironmentAt(fake.baseUrl());
    return std::make_unique<ApiService>(std::make_unique<MemorySecretStore>());
  }

  // Removes the folder and the photo in it when the test object is destroyed.
  QTemporaryDir m_dir;
  QString m_photo;
};

VARNOK_TEST_MAIN(PhotoUploadServiceTest)
#include "photo_upload_service_test.moc"
