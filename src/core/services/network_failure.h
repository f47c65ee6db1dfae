#pragma once
// The one place where Qt's network errors become our failure types (api_errors.h), so
// that the client's failure mapping and friendlyError tell the causes apart.
#include <QNetworkReply>
#include <QString>

// Throws SocketError, TimeoutError, TlsError or HttpClientError with `text`.
[[noreturn]] void throwNetworkFailure(QNetworkReply::NetworkError code, const QString& text);

// Whether `code` only reports an HTTP status (404, 500, ...) rather than a transport
// failure; such a reply is an answer the caller examines.
[[nodiscard]] bool isHttpStatusError(QNetworkReply::NetworkError code);
