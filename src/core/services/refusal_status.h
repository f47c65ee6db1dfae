#pragma once
// Telling a refusal apart from other failures once the failure is held as a value (an
// `async::Outcome`): the client has already logged a refusal's answer, and screens word
// a refusal differently from a lost connection.
//
//   if (const auto status = refusalStatus(outcome.failure())) ...;
#include "core/services/api_errors.h"

#include <exception>
#include <optional>

// The status of the refusal a failure is, or none for any other failure (or none at all).
[[nodiscard]] inline std::optional<int> refusalStatus(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const ApiRefusal& refusal) {
    return refusal.status();
  } catch (...) {
    return std::nullopt;
  }
}
