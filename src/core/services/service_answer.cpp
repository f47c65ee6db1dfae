/*
 * Turns raw answers into JSON or exceptions, judging the status before the body is parsed, so a
 * refusal carrying an HTML page is still reported as a refusal.
 */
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

QCoro::Task<ApiResponse> listing(ApiService* api, QString path, QByteArray etag) {
  QueryMap query{{QStringLiteral("canonical"), QStringLiteral("true")}};
  HeaderList headers;
  // Without a tag the request is unconditional, so the first fetch asks for the whole list.
  if (!etag.isEmpty()) headers.emplace_back(QByteArrayLiteral("If-None-Match"), std::move(etag));
  co_return co_await api->get(std::move(path), std::move(query), std::move(headers));
}

}  // namespace serviceanswer
