#include "core/services/service_answer.h"

namespace serviceanswer {

ApiRefusal refusalOf(const ApiResponse& answer) {
  QString error;
  try {
    const Json body = json::parse(answer.body);
    if (body.is_object()) {
      if (const auto e = body.find("error"); e != body.end() && e->is_string()) error = json::toQString(*e);
    }
  } catch (...) {
    // A body that is not JSON has no "error" text; the status still tells.
  }
  return ApiRefusal(answer.status, error, answer.text());
}

void requireSuccess(const ApiResponse& answer) {
  if (answer.status < 200 || answer.status > 299) throw refusalOf(answer);
}

Json objectOf(const ApiResponse& answer) {
  if (answer.status != 200) throw refusalOf(answer);
  Json body = json::parse(answer.body);
  if (!body.is_object()) throw TypeError("the answer is not a JSON object");
  return body;
}

}  // namespace serviceanswer
