/*
 * Counts claims per user under one lock; each Claim that still has an owner gives its place back
 * when destroyed or assigned over.
 */
#include "large_answers.h"

namespace service {

LargeAnswers::Claim::Claim(Claim&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_userId(std::move(other.m_userId)) {}

LargeAnswers::Claim& LargeAnswers::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    if (m_owner) m_owner->release(m_userId);
    m_owner = std::exchange(other.m_owner, nullptr);
    m_userId = std::move(other.m_userId);
  }
  return *this;
}

LargeAnswers::Claim::~Claim() {
  if (m_owner) m_owner->release(m_userId);
}

std::optional<LargeAnswers::Claim> LargeAnswers::claim(const QString& userId) {
  std::lock_guard lock(m_lock);
  int& held = m_held[userId];
  if (held >= m_perUser) return std::nullopt;
  ++held;
  // Moving this temporary into the optional leaves it without an owner, so its destructor does not
  // call release, which would take m_lock a second time.
  return Claim(this, userId);
}

void LargeAnswers::release(const QString& userId) {
  std::lock_guard lock(m_lock);
  const auto it = m_held.find(userId);
  if (it == m_held.end()) return;
  // Dropping the entry at zero keeps users without claims from piling up in the map.
  if (--it.value() <= 0) m_held.erase(it);
}

}  // namespace service
