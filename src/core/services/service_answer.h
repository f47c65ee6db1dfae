#pragma once
// The status rules of the API classes in one place: an answer the call cannot use
// becomes an ApiRefusal with the status and the service's "error" text.
//
//   const ApiResponse answer = co_await api->get(path);
//   const Json body = serviceanswer::objectOf(answer);      // 200 only; else throws
//   serviceanswer::requireSuccess(co_await api->post(path, body));  // any 2xx
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/json.h"

namespace serviceanswer {

// The refusal for an answer is ::refusalOf (api_service.h).
// Throws refusalOf(answer) unless the status is 2xx.
void requireSuccess(const ApiResponse& answer);
// The body of a 200 answer as a JSON object. Throws ApiRefusal for another status,
// FormatError for a body that is not JSON and TypeError for one that is not an object.
[[nodiscard]] Json objectOf(const ApiResponse& answer);

// A group's listing (canonical=true) as the service answers it, status and all, asked
// with If-None-Match `etag` unless it is empty: a 304 says the list is still the one
// that tag names. Throws only for a failure on the way.
[[nodiscard]] QCoro::Task<ApiResponse> listing(ApiService* api, QString path, QByteArray etag);

}  // namespace serviceanswer
