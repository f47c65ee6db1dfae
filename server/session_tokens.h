#pragma once
// Bearer tokens: issued to a user with a lifetime, looked up by their digest.
#include "http_api.h"
#include "service_context.h"

#include <QString>

#include <optional>

namespace service::tokens {

enum class Kind { Access, Refresh };

// A fresh token for the user, valid for the context's lifetime of its kind. A lifetime
// of zero gives a token that is already expired (tests use it to force a refresh).
[[nodiscard]] QString issue(ServiceContext& context, const QString& userId, Kind kind);
[[nodiscard]] std::optional<QString> userFor(ServiceContext& context, const QString& token, Kind kind);

// The token of an "Authorization: Bearer <token>" header, if there is one.
[[nodiscard]] std::optional<QString> bearerToken(const Request& request);
// The user whose live token of this kind the request carries; refuses with 401 otherwise.
[[nodiscard]] QString requireUser(ServiceContext& context, const Request& request, Kind kind);

}  // namespace service::tokens
