/*
 * Checks how a caught failure becomes the one sentence a user reads. A row names a kind of failure
 * and its text; failureOf throws the matching type and returns the captured pointer, which
 * friendlyError turns into a sentence. Some rows are decided by the type alone, some by words in
 * the message, and the rest show the message itself or a fall-back.
 */
#include "core/services/api_errors.h"
#include "core/utils/friendly_error.h"
#include "core/utils/json.h"
#include "support/test_main.h"

namespace {

// Builds the failure a row names: a kind and the text it carries.
std::exception_ptr failureOf(const QString& kind, const QString& text) {
  const std::string what = text.toStdString();
  // Throwing and catching keeps the real type inside the pointer; std::current_exception yields an
  // exception only while one is being handled.
  try {
    if (kind == "api") throw ApiException(text);
    if (kind == "socket") throw SocketError(what);
    if (kind == "timeout") throw TimeoutError(what);
    if (kind == "client") throw HttpClientError(what);
    if (kind == "tls") throw TlsError(what);
    if (kind == "format") throw FormatError(what);
    if (kind == "type") throw TypeError(what);
    if (kind == "plain") throw PlainError(text);
    // The JSON library throws here itself, because the number 1 is read as a string.
    if (kind == "json") (void)Json::parse("{\"a\":1}").at("a").get<std::string>();
    // An int has no what(), so no message can be taken from it.
    if (kind == "other") throw 42;
    // Kinds without a line of their own, such as "text", end up here as a plain
    // std::runtime_error.
    throw std::runtime_error(what);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace

class FriendlyErrorTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyFailureGivesTheSentenceOfItsCause_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    const QString noConnection = QStringLiteral("No internet connection. Check your network and try again.");
    const QString slow = QStringLiteral("The server is taking too long to respond. Please try again.");
    const QString unreachable = QStringLiteral("Could not reach the server. Check your connection and try again.");
    const QString unexpected = QStringLiteral("The server sent an unexpected response. Please try again.");
    const QString wrong = QStringLiteral("Something went wrong. Please try again.");

    // The text holds words that change the sentence in later rows, yet an ApiException is shown
    // word for word.
    QTest::newRow("client sentence wins over its words") << "api" << "Connection refused, exception" << "" << "Connection refused, exception";
    // "whatever" contains none of the deciding words, so in these rows the type alone must pick
    // the sentence.
    QTest::newRow("socket") << "socket" << "whatever" << "" << noConnection;
    QTest::newRow("time-out") << "timeout" << "whatever" << "" << slow;
    QTest::newRow("http client") << "client" << "whatever" << "" << unreachable;
    QTest::newRow("tls") << "tls" << "whatever" << "" << unreachable;
    QTest::newRow("format") << "format" << "whatever" << "" << unexpected;
    QTest::newRow("type") << "type" << "whatever" << "" << unexpected;
    QTest::newRow("json field of the wrong type") << "json" << "" << "" << unexpected;
    QTest::newRow("plain message shown alone") << "plain" << "Image upload returned no URL" << "" << "Image upload returned no URL";
    // Once the prefix is gone only blanks remain, and an empty message gets the default sentence.
    QTest::newRow("prefix and blanks only") << "text" << "Exception:    " << "" << wrong;
    QTest::newRow("prefix stripped and trimmed") << "text" << "  Exception:  Group not found " << "" << "Group not found";
    QTest::newRow("words ignore case") << "text" << "CONNECTION REFUSED by peer" << "" << noConnection;
    QTest::newRow("host lookup") << "text" << "Failed host lookup: 'api'" << "" << noConnection;
    QTest::newRow("timed out") << "text" << "the operation timed out" << "" << slow;
    QTest::newRow("handshake") << "text" << "HandshakeException: bad" << "" << unreachable;
    // A PlainError goes through the same word checks as other messages, so "certificate" decides
    // here although the text is about a document.
    QTest::newRow("certificate for any reason") << "plain" << "Upload your certificate of registration" << "" << unreachable;
    QTest::newRow("plain message without the words") << "plain" << "Stock is too low for this sale" << "" << "Stock is too low for this sale";
    QTest::newRow("the word exception anywhere") << "plain" << "Stock exception: too low" << "" << wrong;
    QTest::newRow("errno") << "text" << "write failed, errno = 28" << "" << wrong;
    QTest::newRow("stack frame") << "text" << "#0 main (main.cpp:12)" << "" << wrong;
    QTest::newRow("caller's fall-back") << "plain" << "" << "Could not save the product." << "Could not save the product.";
    QTest::newRow("not a std::exception") << "other" << "" << "Could not save." << "Could not save.";
  }

  void everyFailureGivesTheSentenceOfItsCause() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    const std::exception_ptr failure = failureOf(kind, text);
    // An empty column means the call without a second argument, so the built-in default is tested
    // and not an empty fall-back.
    const QString result = fallback.isEmpty() ? friendlyError(failure) : friendlyError(failure, fallback);
    QCOMPARE(result, expected);
  }

  void noFailureAtAllGivesTheFallBack() {
    // Rethrowing a null exception_ptr is undefined behaviour, so the null case has to be answered
    // before the failure is unpacked.
    QCOMPARE(friendlyError(std::exception_ptr{}), QStringLiteral("Something went wrong. Please try again."));
  }
};

VARNOK_TEST_MAIN(FriendlyErrorTest)
#include "friendly_error_test.moc"
