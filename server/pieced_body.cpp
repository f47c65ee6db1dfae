/*
 * Keeps a body as a queue of byte pieces, so that its memory can be given back while it is read.
 * Reading drops the pieces that lie wholly before the offset, so offsets must not go backwards,
 * and a digest of the whole body must be taken before reading.
 */
#include "pieced_body.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace service {

PiecedBody::PiecedBody(QByteArray whole) : m_size(quint64(whole.size())) {
  if (!whole.isEmpty()) m_pieces.push_back(std::move(whole));
}

void PiecedBody::append(std::string_view text) {
  while (!text.empty()) {
    // The first piece may come from the constructor and exceed kPieceBytes; it then counts as
    // full.
    if (m_pieces.empty() || m_pieces.back().size() >= kPieceBytes) {
      m_pieces.emplace_back();
      m_pieces.back().reserve(kPieceBytes);
    }
    QByteArray& last = m_pieces.back();
    const qsizetype taken = std::min(kPieceBytes - last.size(), qsizetype(text.size()));
    last.append(text.data(), taken);
    text.remove_prefix(size_t(taken));
    m_size += quint64(taken);
  }
}

qsizetype PiecedBody::read(quint64 offset, char* out, qsizetype max) {
  // m_freed is the body offset at which the front piece begins.
  while (!m_pieces.empty() && offset >= m_freed + quint64(m_pieces.front().size())) {
    m_freed += quint64(m_pieces.front().size());
    m_pieces.pop_front();
  }
  qsizetype copied = 0;
  quint64 start = m_freed;
  for (const QByteArray& piece : m_pieces) {
    if (copied == max) break;
    // Position inside this piece. With two pieces of 10 bytes, offset 7 and max 6, the first gives
    // 3 bytes from 7; then 7 + 3 - 10 = 0, and the second gives 3 from its start.
    const quint64 from = offset + quint64(copied) - start;
    const qsizetype n = std::min(max - copied, piece.size() - qsizetype(from));
    std::memcpy(out + copied, piece.constData() + from, size_t(n));
    copied += n;
    start += quint64(piece.size());
  }
  return copied;
}

QByteArray PiecedBody::digestHex() const {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QByteArray& piece : m_pieces) hash.addData(piece);
  return hash.result().toHex();
}

}  // namespace service
