#pragma once
// What the chat notifier tests share: a fake service the client points at (with a short
// time limit, so a service that never answers is a time-out within the test), a window
// in the foreground, a container whose conversations poll only when a test plays a tick
// (pollData), and a signed-in user "u1" named "Jane".
#include "core/services/api_service.h"
#include "core/services/secret_store.h"
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "features/chat/providers/chat_provider.h"
#include "features/groups/providers/group_accounts_provider.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"

#include <QCoroTask>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace chattest {

using namespace std::chrono_literals;

inline Json message(const char* id, qint64 timestamp, const char* text = "hello", const char* sender = "u2") {
  return Json{{"id", id},        {"chatID", "g1"},        {"senderID", sender}, {"senderName", "Peter"},
              {"message", text}, {"timestamp", timestamp}};
}

inline FakeHttpService::Answer page(std::vector<Json> messages, int delayMs = 0) {
  Json list = Json::array();
  for (Json& m : messages) list.push_back(std::move(m));
  return FakeHttpService::json(200, Json{{"messages", list}}, delayMs);
}

struct Harness {
  // The limits are far above any answer the fake gives, since a loaded machine (or a
  // sanitizer build) can take a second to answer; a test of a time-out gives its own.
  explicit Harness(bool signIn = true, std::vector<state::Override> extra = {},
                   std::chrono::milliseconds requestLimit = 10000ms)
      : api(std::make_unique<MemorySecretStore>(), ApiService::Options{requestLimit, 10000ms, 10000ms}) {
    testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"));
    if (signIn) {
      fake.enqueue(
          FakeHttpService::json(200, Json{{"user", {{"id", "u1"}, {"email", "jane@shop.test"}, {"name", "Jane"}}},
                                          {"accessToken", "t"},
                                          {"refreshToken", "r"}}));
      if (QCoro::waitFor(api.signIn(QStringLiteral("jane@shop.test"), QStringLiteral("pw")))) qFatal("no sign-in");
      signInRequests = 1;
    }
    std::vector<state::Override> overrides{
        apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
        lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
        chatPollIntervalProvider.overrideWith([](state::Ref&) { return std::chrono::milliseconds(1h); }),
        groupAccountsPollIntervalProvider.overrideWith([](state::Ref&) { return std::chrono::milliseconds(1h); }),
    };
    for (state::Override& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<state::ProviderContainer>(std::move(overrides));
  }
  ~Harness() {
    m_held.clear();
    container.reset();
    const auto drained = [this] { return fake.findChildren<QTcpSocket*>().isEmpty(); };
    if (!QTest::qWaitFor(drained, 2000)) fake.closePort();
  }

  // The conversation's notifier, kept alive; its first (full) fetch is under way.
  ChatMessagesNotifier& conversation(const QString& groupId = QStringLiteral("g1")) {
    m_held.push_back(container->listen(
        chatMessagesProvider(groupId), [](auto&) {}, false));
    return container->read(chatMessagesProvider(groupId));
  }
  ChatNotifier& chat() { return container->read(chatNotifierProvider); }

  // The requests after the sign-in.
  [[nodiscard]] QList<FakeHttpService::Request> requests() const { return fake.requests().mid(signInRequests); }
  [[nodiscard]] bool waitForRequests(int count) {
    return QTest::qWaitFor([&] { return requests().size() >= count; }, 5000);
  }
  FakeHttpService fake;
  ApiService api;
  FakeLifecycleSource lifecycle;
  std::unique_ptr<state::ProviderContainer> container;
  int signInRequests = 0;

 private:
  std::vector<state::ProviderSubscription> m_held;
};

inline QStringList ids(const ChatMessagesState& s) {
  QStringList list;
  for (const ChatMessage& m : s.messages) list << m.id;
  return list;
}

}  // namespace chattest
