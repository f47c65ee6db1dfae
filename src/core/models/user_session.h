#pragma once
#include "core/utils/json.h"

#include <QString>

#include <optional>

// The signed-in user as the service returns it at sign-in.
struct UserSession {
  QString id;
  QString email;
  std::optional<QString> name;

  // Throws TypeError when "id" or "email" is not text, or "name" is neither text nor null.
  [[nodiscard]] static UserSession fromMap(const Json& map);
  [[nodiscard]] Json toMap() const;

  bool operator==(const UserSession&) const = default;
};
