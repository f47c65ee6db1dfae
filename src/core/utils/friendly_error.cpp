/*
 * Picks the user's sentence by the failure's type first and by the words of its text last. The
 * exception_ptr overload rethrows to get at the std::exception and passes it to the other
 * overload, whose chain of casts returns at the first match; what no cast settles goes to
 * fromText().
 */
#include "core/utils/friendly_error.h"

#include "core/services/api_errors.h"
#include "core/utils/json.h"

#include <QStringList>

namespace {

bool containsAny(const QString& text, const QStringList& words) {
  for (const QString& w : words) {
    if (text.contains(w)) return true;
  }
  return false;
}

// Failures we did not type ourselves are told apart by the words of their text.
QString fromText(const QString& raw, const QString& fallback) {
  // Only one leading "Exception:" is cut, in exactly that case: "Exception: Printer offline" reads
  // "Printer offline".
  QString cleaned = raw.trimmed();
  static const QString prefix = QStringLiteral("Exception:");
  if (cleaned.startsWith(prefix)) cleaned = cleaned.mid(prefix.size()).trimmed();
  // Used for matching only, so each entry in the lists below must be lower case; the user gets
  // `cleaned`, with its capitals.
  const QString lower = cleaned.toLower();

  static const QStringList noConnection{
      QStringLiteral("socketexception"),    QStringLiteral("failed host lookup"), QStringLiteral("network is unreachable"),
      QStringLiteral("connection refused"), QStringLiteral("connection reset"),   QStringLiteral("connection closed"),
      QStringLiteral("no address associated")};
  static const QStringList slow{QStringLiteral("timeoutexception"), QStringLiteral("timed out")};
  static const QStringList unreachable{QStringLiteral("clientexception"), QStringLiteral("handshakeexception"),
                                       QStringLiteral("certificate")};
  static const QStringList technical{QStringLiteral("exception"), QStringLiteral("stacktrace"), QStringLiteral("errno"),
                                     QStringLiteral("#0 ")};

  // The order matters: "SocketException: Connection refused" also holds the technical word
  // "exception", so testing that list earlier would give the fall-back instead of the connection
  // sentence.
  if (containsAny(lower, noConnection)) return kNoConnectionSentence;
  if (containsAny(lower, slow)) return kSlowServerSentence;
  if (containsAny(lower, unreachable)) return kUnreachableSentence;
  if (cleaned.isEmpty()) return fallback;
  if (containsAny(lower, technical)) return fallback;
  return cleaned;
}

}  // namespace

QString friendlyError(const std::exception& e, const QString& fallback) {
  if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->message();
  // A refusal with blank text gives the fall-back at once, without trying the later casts.
  if (const auto* refusal = dynamic_cast<const ApiRefusal*>(&e))
    return refusal->serviceError().trimmed().isEmpty() ? fallback : refusal->serviceError();
  // An empty sentence does not end the search: the failure goes on to the casts below and, failing
  // those, to its text.
  if (const auto* sentenced = dynamic_cast<const SentencedError*>(&e); sentenced && !sentenced->sentence().isEmpty())
    return sentenced->sentence();
  if (dynamic_cast<const SocketError*>(&e)) return kNoConnectionSentence;
  if (dynamic_cast<const TimeoutError*>(&e)) return kSlowServerSentence;
  if (dynamic_cast<const AnswerTooLargeError*>(&e)) return kAnswerTooLargeSentence;
  if (dynamic_cast<const HttpClientError*>(&e) || dynamic_cast<const TlsError*>(&e)) return kUnreachableSentence;
  if (dynamic_cast<const FormatError*>(&e) || dynamic_cast<const TypeError*>(&e)) return kUnexpectedResponseSentence;
  // nlohmann's own failures: a parse error is a format failure, reading a field of the
  // wrong type or a missing one is a type failure.
  if (dynamic_cast<const Json::parse_error*>(&e) || dynamic_cast<const Json::type_error*>(&e) ||
      dynamic_cast<const Json::out_of_range*>(&e))
    return kUnexpectedResponseSentence;
  return fromText(QString::fromUtf8(e.what()), fallback);
}

QString friendlyError(std::exception_ptr e, const QString& fallback) {
  // Rethrowing a null exception_ptr is undefined behaviour, so this test must come first.
  if (!e) return fallback;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    // Caught by reference, the failure keeps its derived type, which the casts in the other
    // overload depend on.
    return friendlyError(ex, fallback);
  } catch (...) {
    return fallback;
  }
}
