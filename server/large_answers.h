#pragma once
// How many large answers (a group's whole report) each user has at once, from the start
// of their making until their last byte is sent or their connection goes. A caller past
// the share is refused before anything is read, so no one user (a retry loop, readers
// that ask and never read) can make the service hold more than that share of them.
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace service {

class LargeAnswers {
 public:
  // The sales and the stock report of a screen, and as many again from a second device.
  static constexpr int kPerUser = 4;

  explicit LargeAnswers(int perUser = kPerUser) : m_perUser(perUser) {}

  // One of a user's share, given back when it goes.
  class Claim {
   public:
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

   private:
    friend class LargeAnswers;
    Claim(LargeAnswers* owner, QString userId) : m_owner(owner), m_userId(std::move(userId)) {}
    LargeAnswers* m_owner;
    QString m_userId;
  };

  // Nothing when the user holds the whole share already.
  [[nodiscard]] std::optional<Claim> claim(const QString& userId);

 private:
  void release(const QString& userId);

  std::mutex m_lock;
  const int m_perUser;
  QHash<QString, int> m_held;
};

}  // namespace service
