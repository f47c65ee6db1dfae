#pragma once
// --seed-demo: a demo business and a savings group with a member in every role, each
// with a login of their own, so every role can be tried.
#include <QList>
#include <QString>

namespace service {

class Database;

inline constexpr auto kDemoEmail = "demo@varnok.test";

struct DemoLogin {
  QString email;
  QString name;
  QString roles;  // e.g. "OWNER in Mama Njeri Shop; Sale in Umoja Savings Group"
};

// Seeds once: when the demo user already exists nothing changes and the list is empty.
[[nodiscard]] QList<DemoLogin> seedDemo(Database& db, const QString& password);

}  // namespace service
