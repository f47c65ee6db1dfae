#pragma once
// Failure types. `ApiException` carries a sentence for the user; the others name the
// causes that friendlyError tells apart. Their what() is the technical text for the log.
#include <QString>

#include <stdexcept>

class ApiException : public std::runtime_error {
 public:
  explicit ApiException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  [[nodiscard]] const QString& message() const { return m_message; }

 private:
  QString m_message;
};

// The service answered, but not with the status the call needs: an API class of an
// area throws this so the notifier sees one typed failure with the status and the
// service's "error" text (empty when the body had none). `message()` is what
// friendlyError shows: the service's text, else a sentence with the status.
class ApiRefusal : public std::runtime_error {
 public:
  ApiRefusal(int status, QString serviceError, QString body = {})
      : std::runtime_error(("HTTP " + QString::number(status) + ": " + body).toStdString()),
        m_status(status), m_serviceError(std::move(serviceError)), m_body(std::move(body)) {}
  [[nodiscard]] int status() const { return m_status; }
  [[nodiscard]] const QString& serviceError() const { return m_serviceError; }
  [[nodiscard]] const QString& body() const { return m_body; }

 private:
  int m_status;
  QString m_serviceError;
  QString m_body;
};

// The network is down, a host lookup failed, a connection was refused or reset.
struct SocketError : std::runtime_error { using std::runtime_error::runtime_error; };
// A time limit passed.
struct TimeoutError : std::runtime_error { using std::runtime_error::runtime_error; };
// The HTTP client itself failed (other than a socket failure).
struct HttpClientError : std::runtime_error { using std::runtime_error::runtime_error; };
// TLS handshake or certificate failure.
struct TlsError : std::runtime_error { using std::runtime_error::runtime_error; };
// An answer larger than its kind may be; it was not read.
struct AnswerTooLargeError : std::runtime_error { using std::runtime_error::runtime_error; };
// Text that does not parse (a body that is not JSON).
struct FormatError : std::runtime_error { using std::runtime_error::runtime_error; };
// A value of the wrong type (a JSON field of unexpected shape).
struct TypeError : std::runtime_error { using std::runtime_error::runtime_error; };

// A failure whose technical text is for the log and which may carry, beside it, a
// sentence for the user when its cause is one they can mend (a full disk); friendlyError
// gives that sentence.
class SentencedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  [[nodiscard]] const QString& sentence() const { return m_sentence; }
  void setSentence(QString sentence) { m_sentence = std::move(sentence); }

 private:
  QString m_sentence;
};

// A failure the application raises itself with a message for the user. Its text form
// is "Exception: " + message, which friendlyError strips again.
class PlainError : public std::runtime_error {
 public:
  explicit PlainError(const QString& message)
      : std::runtime_error(("Exception: " + message).toStdString()), m_message(message) {}
  [[nodiscard]] const QString& message() const { return m_message; }

 private:
  QString m_message;
};
