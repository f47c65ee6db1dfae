// The environment file: any text the file may hold is loaded as the application loads it.
#include "core/constants/api_constants.h"
#include "fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::app();
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("env"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(fuzzsupport::bytes(data, size));
  }
  if (ApiConstants::loadEnvironmentFrom(path)) {
    fuzzsupport::refusalsAllowed([] {
      (void)ApiConstants::baseUrl();
      (void)ApiConstants::apiKey();
      (void)ApiConstants::updateManifestUrl();
      (void)ApiConstants::product(QStringLiteral("g/1?x"), QStringLiteral("p#2"));
    });
  }
  return 0;
}
