// The service's readers of JSON bodies: a body as a profile change is read (and, when
// accepted, stored and read back as the record), and as the sign-in and role bodies are.
#include "database.h"
#include "fuzz_support.h"
#include "http_api.h"
#include "user_records.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace service;
  fuzzsupport::app();
  static QTemporaryDir dir;
  static Database* db = new Database(QDir(dir.path()).filePath(QStringLiteral("fuzz.sqlite")));
  static ServiceContext context = [] {
    ServiceContext c;
    c.db = db;
    return c;
  }();
  static const QString userId = users::create(*db, {QStringLiteral("f@varnok.test"), QStringLiteral("F"), QStringLiteral("x")});

  db->exec(QStringLiteral("UPDATE users SET profile = '{}'"));  // each input starts from the same record
  Request request(Method::Put, QUrl(QStringLiteral("/users/") + userId), {}, QHostAddress::LocalHost);
  request.appendBody(reinterpret_cast<const char*>(data), qsizetype(size));
  Call call(request, {userId}, context);
  fuzzsupport::refusalsAllowed([&] {
    const Json body = call.jsonObject();
    fuzzsupport::refusalsAllowed([&] {
      (void)requiredText(body, "email");
      (void)requiredText(body, "password", limits::kText);
    });
    fuzzsupport::refusalsAllowed([&] { (void)optionalText(body, "role", limits::kId); });
    users::applyUpdate(*db, userId, body);
    const auto record = users::record(*db, userId);
    if (!record) __builtin_trap();
    (void)dump(*record);
  });
  return 0;
}
