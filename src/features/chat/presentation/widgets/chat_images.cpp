/*
 * Answers, while a row is being painted, which picture can be shown right now, and never waits for
 * one. A web address is looked up among the finished and failed ones and then in the loader's
 * cache; only after that is a load started, whose result is filed before `changed` asks for a new
 * paint. Base64 text is decoded on the spot and its outcome remembered under the message's id, so
 * later paints skip the work.
 */
#include "features/chat/presentation/widgets/chat_images.h"

#include "core/services/network_image_loader.h"
#include "core/utils/async.h"
#include "data/models/chat_message.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// A free coroutine holding a QPointer, because the conversation may be closed while the picture
// loads; the result is then dropped. The address is taken by value so that it lives in the
// coroutine's frame across the wait.
QCoro::Task<void> loadInto(QPointer<ChatImages> images, NetworkImageLoader* loader, QString address,
                           std::function<void(ChatImages*, const QString&, QImage)> done) {
  QCoro::Task<QImage> loading = loader->load(address);
  QImage image = co_await std::move(loading);
  if (images) done(images, address, std::move(image));
}

}  // namespace

ChatImages::ChatImages(QObject* parent) : QObject(parent) {
  m_decoded.setMaxCost(96 * 1024);  // kilobytes of decoded pictures
}

NetworkImageLoader& ChatImages::loader() const { return m_loader ? *m_loader : NetworkImageLoader::instance(); }

QImage ChatImages::decodeBase64(const QString& text, bool* valid) {
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Text that holds anything but the Base64 alphabet (a data: prefix, a path) is not
  // Base64: toLatin1 folds other characters to "?", which the decoder refuses too.
  const bool ok = decoded && !text.isEmpty();
  // Empty text decodes without an error, so it is ruled out separately and reported as not valid.
  if (valid) *valid = ok;
  if (!ok) return {};
  return QImage::fromData(*decoded);
}

ChatImages::Picture ChatImages::picture(const ChatMessage& message) {
  const QString& image = message.image;
  if (image.isEmpty()) return {Shows::None, {}};
  if (isAddress(image)) {
    if (!NetworkImageLoader::isLoadable(image) || m_failed.contains(image)) return {Shows::Broken, {}};
    if (const auto it = m_loaded.constFind(image); it != m_loaded.cend()) return {Shows::Picture, *it};
    if (auto cached = loader().cached(image)) {
      // Copied into m_loaded so that the next paint finds it there without asking the loader.
      m_loaded.insert(image, *cached);
      return {Shows::Picture, *cached};
    }
    fetch(image);
    return {Shows::Loading, {}};
  }
  // The three Base64 outcomes are keyed by message id alone, which relies on a message keeping its
  // picture text.
  if (m_badBase64.contains(message.id)) return {Shows::Broken, {}};
  if (m_notPictures.contains(message.id)) return {Shows::Blank, {}};
  if (const QImage* decoded = m_decoded.object(message.id)) return {Shows::Picture, *decoded};
  bool valid = false;
  QImage decoded = decodeBase64(image, &valid);
  if (!valid) {
    m_badBase64.insert(message.id);
    return {Shows::Broken, {}};
  }
  if (decoded.isNull()) {
    m_notPictures.insert(message.id);
    return {Shows::Blank, {}};
  }
  // The cost is in kilobytes, at least 1 so that a tiny picture still counts. A 1000 × 800 picture
  // of 32 bits is 3,200,000 bytes, so 3125; about 31 of them fit under the limit of 98,304.
  const int kilobytes = std::max<qsizetype>(1, decoded.sizeInBytes() / 1024);
  // The cache owns the copy and may delete it at once if it exceeds the whole limit, so the local
  // image is returned instead of the cached pointer.
  m_decoded.insert(message.id, new QImage(decoded), int(kilobytes));
  return {Shows::Picture, decoded};
}

std::optional<QImage> ChatImages::photo(const QString& address) {
  if (!NetworkImageLoader::isLoadable(address) || m_failed.contains(address)) return std::nullopt;
  if (const auto it = m_loaded.constFind(address); it != m_loaded.cend()) return *it;
  if (auto cached = loader().cached(address)) {
    m_loaded.insert(address, *cached);
    return cached;
  }
  fetch(address);
  return std::nullopt;
}

void ChatImages::paintRound(QPainter* p, const QRect& disc, const QImage& photo) {
  QPainterPath circle;
  circle.addEllipse(disc);
  p->save();
  p->setClipPath(circle);
  const QImage scaled =
      photo.scaled(disc.size() * p->device()->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  p->drawImage(disc, scaled,
               QRect(QPoint((scaled.width() - disc.width()) / 2, (scaled.height() - disc.height()) / 2), scaled.size()));
  p->restore();
}

// m_pending keeps repeated paints of a waiting row from starting the same load again. A failed
// address stays in m_failed for the life of this object.
void ChatImages::fetch(const QString& address) {
  if (m_pending.contains(address)) return;
  m_pending.insert(address);
  async::start(loadInto(this, &loader(), address,
                        [](ChatImages* self, const QString& at, QImage image) {
                          self->m_pending.remove(at);
                          if (image.isNull()) {
                            self->m_failed.insert(at);
                          } else {
                            self->m_loaded.insert(at, std::move(image));
                          }
                          // Emitted after a failure too, so the row turns from Loading to Broken.
                          Q_EMIT self->changed();
                        }),
               QStringLiteral("Load chat picture"));
}
