#pragma once
// How every document is produced without freezing the window: the fonts it needs are
// made sure of on the application's thread, then the layout runs on a worker over
// values copied in, and the PDF bytes come back to the caller's thread.
//
//   return documents::produce(Typeface::jakarta, [sale] { return layOutReceipt(sale); });
#include "core/documents/document_fonts.h"
#include "core/utils/async.h"

#include <QByteArray>
#include <QCoroTask>

namespace documents {

// Fails with DocumentError when a font does not load, or with what the layout throws.
template <class Work>
QCoro::Task<QByteArray> produce(Typeface face, Work work) {
  requireFonts(face);
  // Not awaited inside the call's own expression: GCC 12 destroys a temporary of a
  // co_await expression twice.
  QCoro::Task<QByteArray> laidOut = async::compute(std::move(work));
  co_return co_await std::move(laidOut);
}

}  // namespace documents
