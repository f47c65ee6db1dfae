/*
 * Uploads files through PhotoUploadService to the fixture's service and checks both outcomes: an
 * image is served back byte for byte at the address given, and a text file is refused with the
 * service's reason. The setup loads the service's environment and then signs in, and both tests
 * use that signed-in ApiService. Each upload runs as a coroutine that turns an exception into
 * text, so success and failure can be compared as plain strings.
 */
#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/services/photo_upload_service.h"
#include "core/services/preferences.h"
#include "core/utils/friendly_error.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace {

// The address on success, else the sentence a screen would show.
QCoro::Task<QString> uploadOrSentence(ApiService& api, QString path) {
  try {
    QString url = co_await PhotoUploadService::instance().upload(api, path, QString(), "profile");
    co_return url;
  } catch (const std::exception& e) {
    co_return QStringLiteral("failed: ") + friendlyError(e);
  }
}

QCoro::Task<QByteArray> download(QString url) {
  QNetworkAccessManager network;
  // Declared after the manager, so the reply is destroyed first. The other way round the manager
  // would delete it as its child and the pointer would delete it again.
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
  co_await reply.get();
  co_return reply->readAll();
}

}  // namespace

class PhotoUploadEndToEndTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(m_service.isRunning(), qPrintable(m_service.errorString()));
    QVERIFY(ApiConstants::loadEnvironmentFrom(m_service.envFile()));
    // Settings left by an earlier run are dropped before the sign-in, so they cannot affect it.
    prefs::open()->clear();
    // An empty optional means the sign-in gave no error.
    QCOMPARE(QCoro::waitFor(m_api.signIn(ServiceFixture::demoEmail(), m_service.demoPassword())), std::nullopt);
  }

  void uploadedImageIsServedAtTheAddressGiven() {
    const QString path = m_dir.filePath("avatar.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, "PNG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file is read back because the encoded bytes, not the pixels, are compared with the
    // download.
    const QByteArray bytes = file.readAll();

    const QString url = QCoro::waitFor(uploadOrSentence(m_api, path));

    QVERIFY2(url.startsWith(m_service.baseUrl() + "/photos/"), qPrintable(url));
    QCOMPARE(QCoro::waitFor(download(url)), bytes);
  }

  void fileThatIsNotAnImageIsRefusedWithTheServicesReason() {
    // The name ends in .png although the content is text, so a check of the name alone would let
    // it through.
    const QString path = m_dir.filePath("notes.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text pretending to be a picture");
    // Closing flushes the text to disk before the upload opens the same path.
    file.close();

    QCOMPARE(QCoro::waitFor(uploadOrSentence(m_api, path)),
             QStringLiteral("failed: Only PNG, JPEG, GIF or WebP images can be uploaded"));
  }

 private:
  ServiceFixture m_service;
  QTemporaryDir m_dir;
  ApiService m_api{std::make_unique<MemorySecretStore>()};
};

VARNOK_TEST_MAIN(PhotoUploadEndToEndTest)
#include "photo_upload_e2e_test.moc"
