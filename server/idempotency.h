#pragma once
// Requests that create money records carry "Idempotency-Key: <record id>": the client
// repeats a post whose answer it lost, and the repeat must not record the money twice.
// `idempotency::once` runs the work and stores its answer in the same transaction; a
// later request of the same caller with the same key gets that first answer back and
// changes nothing. A key reused for a different request is refused with 422. Refusals
// are not kept: nothing was stored, so a repeat is judged afresh.
#include "http_api.h"

#include <functional>

namespace service::idempotency {

struct Answer {
  int status = 200;
  Json body;
};

// Runs `work` inside one transaction (with or without a key).
[[nodiscard]] QHttpServerResponse once(Call& call, const std::function<Answer()>& work);

}  // namespace service::idempotency
