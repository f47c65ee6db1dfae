#pragma once
// All wire and stored JSON goes through nlohmann's ordered_json: it keeps integers apart
// from decimals and keeps key order, both of which the service payloads rely on.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

using Json = nlohmann::ordered_json;

namespace json {

// Parses a body; throws FormatError (core/services/api_errors.h) when it is not JSON,
// whatever the parser's own error (a number too large for a double is one).
[[nodiscard]] Json parse(const QByteArray& bytes);
[[nodiscard]] inline QByteArray dump(const Json& j) { return QByteArray::fromStdString(j.dump()); }
[[nodiscard]] inline QString toQString(const Json& j) { return QString::fromStdString(j.get<std::string>()); }
[[nodiscard]] inline Json fromQString(const QString& s) { return Json(s.toStdString()); }

}  // namespace json
