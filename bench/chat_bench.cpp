// The chat's data at conversation scale: reading a full page of messages with polls and
// reactions, and merging one incremental poll into a long conversation, each beside its
// floor from the same run.
#include "bench/bench.h"
#include "features/chat/providers/chat_provider.h"
#include "features/chat/services/chat_api.h"

namespace {

// Everything in a message follows from i, so the same number gives the same id and content on each
// call; timestamps rise by one minute per i, which keeps number order and time order the same.
Json chatMessage(int i) {
  Json m{{"id", "m" + std::to_string(i)},
         {"chatID", "g1"},
         {"senderID", "u" + std::to_string(i % 7)},
         {"senderName", "Member " + std::to_string(i % 7)},
         {"message", "Message number " + std::to_string(i) + " about the stock count and the float"},
         {"isGroup", true},
         {"timestamp", 1709277300000LL + i * 60'000LL},
         {"reactions", Json{{"👍", Json::array({"u1", "u2"})}, {"❤️", Json::array({"u3"})}}}};
  // Every tenth message is a poll: 20 in a page of 200, starting with m0.
  if (i % 10 == 0) {
    m["isPoll"] = true;
    m["poll"] = Json{{"question", "Open on Sunday?"},
                     {"options", Json::array({"Yes", "No", "Only in December"})},
                     {"votes", Json{{"votes", Json{{"0", 3}, {"1", 2}}}, {"voters", Json{{"u1", "0"}, {"u2", "1"}}}}}};
  }
  return m;
}

// Covers from up to but not including from + count: page(5000, 2) holds m5000 and m5001.
Json page(int from, int count) {
  Json list = Json::array();
  for (int i = from; i < from + count; ++i) list.push_back(chatMessage(i));
  return Json{{"messages", list}};
}

BENCH_FIGURE("chat.decode", [](bench::Report& r) {
  // Serialized once, outside the timed calls, so neither side pays for building the text.
  const std::string bytes = page(0, 200).dump();
  const double floor = bench::medianMs(31, [&] { (void)Json::parse(bytes); });
  // Parses the same bytes again as the floor does, so what the ratio shows above 1 is the cost of
  // readMessages.
  const double value = bench::medianMs(31, [&] { (void)ChatApi::readMessages(Json::parse(bytes)); });
  r.ratio(QStringLiteral("decode a 200-message answer with polls and reactions"), value, floor,
          QStringLiteral("plain nlohmann parse"));
});

BENCH_FIGURE("chat.merge", [](bench::Report& r) {
  const QList<ChatMessage> shown = ChatApi::readMessages(page(0, 5000));
  // One poll's answer: two new messages and one edited.
  QList<ChatMessage> fetched = ChatApi::readMessages(page(5000, 2));
  // The conversation ends at m4999, so this id is already in it, while m5000 and m5001 are new.
  fetched.append(ChatMessage::fromJson(chatMessage(4999)));
  const double floor = bench::medianMs(31, [&] {
    // This assignment only shares the list's data; the append below detaches it, and that is what
    // copies the 5,000 messages.
    QList<ChatMessage> copy = shown;
    copy.append(fetched);
    (void)copy.size();
  });
  const double value = bench::medianMs(31, [&] { (void)ChatMessagesNotifier::mergeFetched(shown, fetched).size(); });
  r.ratio(QStringLiteral("merge one incremental poll into 5,000 messages"), value, floor,
          QStringLiteral("copying the list and appending the page"));
});

}  // namespace
