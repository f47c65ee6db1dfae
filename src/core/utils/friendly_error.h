#pragma once
// One sentence for the user from any failure: the client's own sentence, a sentence by
// cause, the failure's own plain message, or the caller's fall-back.
#include <QString>

#include <exception>

inline const QString kNoConnectionSentence = QStringLiteral("No internet connection. Check your network and try again.");
inline const QString kSlowServerSentence = QStringLiteral("The server is taking too long to respond. Please try again.");
inline const QString kUnreachableSentence = QStringLiteral("Could not reach the server. Check your connection and try again.");
inline const QString kUnexpectedResponseSentence = QStringLiteral("The server sent an unexpected response. Please try again.");
inline const QString kAnswerTooLargeSentence = QStringLiteral("The server sent more data than expected. Please try again later.");
inline const QString kSomethingWentWrongSentence = QStringLiteral("Something went wrong. Please try again.");

[[nodiscard]] QString friendlyError(const std::exception& e, const QString& fallback = kSomethingWentWrongSentence);
// A null pointer or a failure that is not a std::exception gives the fall-back.
[[nodiscard]] QString friendlyError(std::exception_ptr e, const QString& fallback = kSomethingWentWrongSentence);
