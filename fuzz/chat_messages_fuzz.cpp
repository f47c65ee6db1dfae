// The chat's readers of service answers: a body is parsed as the client parses answers,
// then read as a messages listing (every message, its poll and reactions, written back
// out), as one sent message, and as an accounts listing.
#include "core/utils/json.h"
#include "data/models/chat_message.h"
#include "data/models/group_account.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::refusalsAllowed([&] {
    const Json body = json::parse(fuzzsupport::bytes(data, size));
    const auto each = [&body](auto&& read) { fuzzsupport::refusalsAllowed([&] { read(body); }); };
    each([](const Json& j) {
      for (const Json& entry : j.at("messages")) {
        const ChatMessage m = ChatMessage::fromJson(entry);
        (void)m.toJson().dump();
        if (m.pollModel) (void)m.pollModel->votedOption(QStringLiteral("u1"));
        (void)m.copyWith(m.pollModel, m.reactions).dateTime();
      }
    });
    each([](const Json& j) { (void)ChatMessage::fromJson(j).toJson(); });
    each([](const Json& j) { (void)PollModel::fromJson(j.at("poll")).toJson(); });
    each([](const Json& j) {
      for (const Json& entry : j.at("accounts"))
        if (entry.is_object()) (void)GroupAccount::fromJson(entry).toJson();
    });
  });
  return 0;
}
