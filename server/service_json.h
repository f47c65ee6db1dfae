#pragma once
// The service speaks the same JSON as the application: nlohmann's ordered_json keeps
// integers apart from decimals and keeps key order, which the client's readers rely on.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace service {

using Json = nlohmann::ordered_json;

[[nodiscard]] inline Json text(const QString& s) { return Json(s.toStdString()); }
[[nodiscard]] inline QString qtext(const Json& j) { return QString::fromStdString(j.get<std::string>()); }
[[nodiscard]] inline QByteArray dump(const Json& j) { return QByteArray::fromStdString(j.dump()); }
// Null when the value is absent, so optional columns come out as JSON null.
[[nodiscard]] inline Json textOrNull(const QVariant& v) {
  return v.isNull() ? Json(nullptr) : text(v.toString());
}

}  // namespace service
