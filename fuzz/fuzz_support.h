#pragma once
// What the fuzz targets share: a Qt application object for the readers that need one,
// and the rule that a reader may refuse an input by throwing std::exception (that is
// its way of saying "not a valid record") but may not crash, leak or hit undefined
// behaviour on it.
#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace fuzzsupport {

inline QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "varnok-fuzz";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs a reader; a refusal is an answer, anything worse is left to the sanitizers.
template <typename Reader>
void refusalsAllowed(Reader&& reader) {
  try {
    reader();
  } catch (const std::exception&) {
  }
}

}  // namespace fuzzsupport
