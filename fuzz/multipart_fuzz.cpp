// The service's reader of upload forms. The input's first line is the Content-Type
// header, the rest is the body.
#include "fuzz_support.h"
#include "multipart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = fuzzsupport::bytes(data, size);
  const qsizetype eol = input.indexOf('\n');
  const QByteArrayView contentType = eol < 0 ? QByteArrayView(input) : QByteArrayView(input).first(eol);
  const QByteArrayView body = eol < 0 ? QByteArrayView() : QByteArrayView(input).sliced(eol + 1);
  const auto parts = service::parseMultipartForm(contentType, body, 8);
  if (parts && parts->size() > 8) __builtin_trap();
  return 0;
}
