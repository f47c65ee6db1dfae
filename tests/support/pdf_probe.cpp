/*
 * Opens a PDF held in memory as a QPdfDocument once, in the constructor, and answers each question
 * from that document. Text searches build on text() and savePng() on render().
 */
#include "support/pdf_probe.h"

#include "support/shots.h"

#include <QPainter>
#include <QRegularExpression>

namespace testsupport {

// The buffer reads m_bytes in place, so the bytes must outlive it. Members are destroyed in
// reverse order: the document goes first and takes its child buffer with it, then the bytes.
PdfProbe::PdfProbe(QByteArray bytes)
    : m_bytes(std::move(bytes)), m_document(std::make_unique<QPdfDocument>()),
      m_buffer(new QBuffer(&m_bytes, m_document.get())) {
  m_buffer->open(QIODevice::ReadOnly);
  m_document->load(m_buffer);
}

bool PdfProbe::loaded() const { return m_document->status() == QPdfDocument::Status::Ready; }

int PdfProbe::pageCount() const { return m_document->pageCount(); }

QSizeF PdfProbe::pageSize(int page) const { return m_document->pagePointSize(page); }

QString PdfProbe::text(int page) const { return m_document->getAllText(page).text(); }

QRectF PdfProbe::textBounds(int page) const { return m_document->getAllText(page).boundingRectangle(); }

namespace {

QString withoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s+"))); }

}  // namespace

bool PdfProbe::contains(int page, const QString& needle) const {
  // Both sides lose their white space, so "Total 1 200" is found in a page read back as "Total1
  // 200".
  return withoutBlanks(text(page)).contains(withoutBlanks(needle));
}

QString PdfProbe::allText() const {
  QStringList pages;
  for (int p = 0; p < pageCount(); ++p) pages << text(p);
  return pages.join(u'\n');
}

QImage PdfProbe::render(int page, double scale) const {
  // At scale 2 a page of 595 x 842 points becomes 1190 x 1684 pixels.
  const QSize size = (pageSize(page) * scale).toSize();
  const QImage drawn = m_document->render(page, size);
  // The renderer leaves what nothing covers transparent; a page is white.
  QImage out(size, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, drawn);
  return out;
}

bool PdfProbe::savePng(int page, const QString& name, double scale) const {
  const QImage picture = render(page, scale);
  testenv::saveShot(picture, name);
  return !picture.isNull();
}

}  // namespace testsupport
