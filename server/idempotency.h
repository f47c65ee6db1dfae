#pragma once
// Requests that create money records carry "Idempotency-Key: <record id>", and chat
// posts (a message, a card's decision) a key of the device's own: the client repeats a
// post whose answer it lost (and Qt's HTTP layer repeats one whose connection closed),
// and the repeat must not record the money, or post the message, twice.
// `idempotency::once` runs the work and stores its answer in the same transaction; a
// later request with the same key in the same group gets that first answer back and
// changes nothing, whoever sends it: the key names the record, and a till whose user
// changed while a post was under way may send it again under another user. A key reused
// for a different request is refused with 422. Refusals are not kept: nothing was
// stored, so a repeat is judged afresh.
#include "http_api.h"

#include <functional>

namespace service::idempotency {

struct Answer {
  int status = 200;
  Json body;
};

// Runs `work` inside one transaction (with or without a key); keys are kept per group.
[[nodiscard]] QHttpServerResponse once(Call& call, const QString& groupId, const std::function<Answer()>& work);

}  // namespace service::idempotency
