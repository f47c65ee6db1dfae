#pragma once
// A large answer's body, written in pieces as it is made rather than as one block, and
// sent the same way: the HTTP layer hands the pieces out in turn and frees each as soon
// as it is sent, so no second copy of the answer is made and what a slow reader has not
// taken yet is all that stays. A piece is large enough that the allocator maps it on its
// own (main.cpp fixes the size from which it does) and gives it back to the system when
// it is freed.
#include "large_answers.h"

#include <QByteArray>

#include <deque>
#include <optional>
#include <string_view>

namespace service {

class PiecedBody {
 public:
  static constexpr qsizetype kPieceBytes = 256 * 1024;

  PiecedBody() = default;
  // The whole of an answer made in one block, as its one piece: nothing is copied.
  explicit PiecedBody(QByteArray whole);

  void append(std::string_view text);
  [[nodiscard]] quint64 size() const { return m_size; }

  // Copies up to `max` bytes from `offset` into `out` and gives how many. Offsets only
  // grow: the pieces wholly before `offset` are freed.
  qsizetype read(quint64 offset, char* out, qsizetype max);

  // A SHA-256 digest of the whole body (before any of it is read), in hex.
  [[nodiscard]] QByteArray digestHex() const;

  // Keeps a user's claim on a large answer (LargeAnswers) for as long as the body lives.
  void hold(LargeAnswers::Claim claim) { m_claim.emplace(std::move(claim)); }

 private:
  std::deque<QByteArray> m_pieces;
  quint64 m_size = 0;
  quint64 m_freed = 0;  // how many bytes of the front of the body are freed
  std::optional<LargeAnswers::Claim> m_claim;
};

}  // namespace service
