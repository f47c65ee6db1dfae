// The client's readers of service records: a body is parsed as the client parses answers,
// then read as every kind of record, and a "groups" listing entry by entry.
#include "core/models/user_session.h"
#include "core/utils/json.h"
#include "data/models/business_group.h"
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"
#include "data/models/user_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::refusalsAllowed([&] {
    const Json body = json::parse(fuzzsupport::bytes(data, size));
    const auto each = [&body](auto&& read) { fuzzsupport::refusalsAllowed([&] { read(body); }); };
    each([](const Json& j) { (void)UserModel::fromJson(j).toJson(); });
    each([](const Json& j) { (void)UserSession::fromMap(j); });
    each([](const Json& j) { (void)BusinessGroup::fromJson(j); });
    each([](const Json& j) { (void)GroupMember::fromJson(j); });
    each([](const Json& j) { (void)StockInEntry::fromJson(j); });
    each([](const Json& j) { (void)StockOutEntry::fromJson(j); });
    // The sign-in answer's user, the refresh answer's token, a listing's groups.
    each([](const Json& j) { (void)UserSession::fromMap(j.at("user")); });
    each([](const Json& j) { (void)json::toQString(j.at("accessToken")); });
    each([](const Json& j) {
      for (const Json& entry : j.at("groups"))
        if (entry.is_object()) (void)BusinessGroup::fromJson(entry);
    });
  });
  return 0;
}
