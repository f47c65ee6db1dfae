/*
 * Converts the signed-in user between its JSON object and the typed record, checking each field's
 * type on the way in so that a malformed object throws instead of giving a half-filled user.
 */
#include "core/models/user_session.h"

#include "core/services/api_errors.h"

UserSession UserSession::fromMap(const Json& map) {
  if (!map.is_object()) throw TypeError("user is not an object");
  const auto id = map.find("id");
  const auto email = map.find("email");
  if (id == map.end() || !id->is_string()) throw TypeError("user id is not text");
  if (email == map.end() || !email->is_string()) throw TypeError("user email is not text");
  UserSession s{json::toQString(*id), json::toQString(*email), std::nullopt};
  const auto name = map.find("name");
  if (name != map.end() && !name->is_null()) {
    if (!name->is_string()) throw TypeError("user name is not text");
    s.name = json::toQString(*name);
  }
  return s;
}

Json UserSession::toMap() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["email"] = email.toStdString();
  // The key is written even without a name, as null, which fromMap reads as no name.
  j["name"] = name ? Json(name->toStdString()) : Json(nullptr);
  return j;
}
