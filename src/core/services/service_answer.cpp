#include "core/services/service_answer.h"

namespace serviceanswer {

void requireSuccess(const ApiResponse& answer) {
  if (answer.status < 200 || answer.status > 299) throw ::refusalOf(answer);
}

Json objectOf(const ApiResponse& answer) {
  if (answer.status != 200) throw ::refusalOf(answer);
  Json body = json::parse(answer.body);
  if (!body.is_object()) throw TypeError("the answer is not a JSON object");
  return body;
}

}  // namespace serviceanswer
