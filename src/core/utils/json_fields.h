#pragma once
// Strict reading of one field of a record from the service: a key that is absent or null
// is none, and a key of the wrong JSON kind throws TypeError ("sale.quantity is not a
// number"), which fails the whole answer. A changed or broken service then shows as a
// failed fetch rather than as a list that quietly lost its values.
//
//   const auto name = jsonfield::text(record, "name", "customer");
//   const double limit = jsonfield::number(record, "creditLimit", "customer").value_or(0);
#include "core/utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace jsonfield {

// The value under `key` when it is there and not null.
[[nodiscard]] const Json* present(const Json& object, const char* key);
[[noreturn]] void wrongKind(const char* record, const char* key, const char* expected);

[[nodiscard]] std::optional<QString> text(const Json& object, const char* key, const char* record);
[[nodiscard]] std::optional<double> number(const Json& object, const char* key, const char* record);
[[nodiscard]] std::optional<bool> flag(const Json& object, const char* key, const char* record);
// A number as a whole one, the fraction cut off toward zero; beyond the 64-bit range it is
// held at the nearer end.
[[nodiscard]] std::optional<qint64> wholeClamped(const Json& object, const char* key, const char* record);

}  // namespace jsonfield
