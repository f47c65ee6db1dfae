#include "core/utils/json.h"

#include "core/services/api_errors.h"

namespace json {

Json parse(const QByteArray& bytes) {
  try {
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const Json::exception& e) {  // syntax, numbers out of range, bad UTF-8
    throw FormatError(e.what());
  }
}

}  // namespace json
