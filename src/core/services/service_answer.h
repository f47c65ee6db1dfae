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

}  // namespace serviceanswer
