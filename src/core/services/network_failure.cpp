#include "core/services/network_failure.h"

#include "core/services/api_errors.h"

void throwNetworkFailure(QNetworkReply::NetworkError code, const QString& text) {
  const std::string what = text.toStdString();
  switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    // A write without an Idempotency-Key whose connection closed before the answer: Qt
    // would have sent it again (api_service.cpp), so it failed as the connection did.
    case QNetworkReply::ContentReSendError:
      throw SocketError(what);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      throw TimeoutError(what);
    case QNetworkReply::SslHandshakeFailedError:
      throw TlsError(what);
    default:
      throw HttpClientError(what);
  }
}

bool isHttpStatusError(QNetworkReply::NetworkError code) {
  // Qt files every HTTP status of 400 and above under the content (2xx), the
  // invalid-operation (400) or the server (4xx) codes of its enum.
  return code == QNetworkReply::NoError ||
         (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
         code == QNetworkReply::ProtocolInvalidOperationError ||
         (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}
