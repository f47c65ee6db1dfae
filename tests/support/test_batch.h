#pragma once
// The main() of an executable that holds several tests (tests/CMakeLists.txt compiles a
// batch of tests of the same precompiled header as one file). Each test's VARNOK_TEST_MAIN(TestObject)
// adds its runner under the test's CTest name; main() runs only the test its first
// argument names, with the rest of the command line as that test's own, in a process set
// up as VARNOK_TEST_MAIN's: one test per process, as when each test is an executable.
#include "support/test_main.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace testsupport::batch {

using Runner = std::function<int(int, char**)>;

inline std::map<std::string, Runner>& runners() {
  static std::map<std::string, Runner> all;
  return all;
}

inline bool add(const char* name, Runner runner) {
  runners().emplace(name, std::move(runner));
  return true;
}

inline int run(int argc, char** argv) {
  const auto found = argc > 1 ? runners().find(argv[1]) : runners().end();
  if (found == runners().end()) {
    std::fprintf(stderr, "usage: %s <test> [Qt Test options]; the tests here:\n", argv[0]);
    for (const auto& entry : runners()) std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
  }
  // The test's name leaves the command line, so Qt Test reads only its own options.
  for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
  --argc;
  argv[argc] = nullptr;
  testsupport::isolateProcess();
  VARNOK_TEST_APPLICATION app(argc, argv);
  app.setApplicationName(QStringLiteral("VarnokTest"));
  VARNOK_TEST_REGISTER_SCREENS();
  return found->second(argc, argv);
}

}  // namespace testsupport::batch

// VARNOK_TEST_NAME is defined by the batch around each test's source.
#undef VARNOK_TEST_MAIN
#define VARNOK_TEST_MAIN(TestObject)                                                                                  \
  [[maybe_unused]] const bool varnokTestAdded = testsupport::batch::add(VARNOK_TEST_NAME, [](int argc, char** argv) { \
    TestObject tc;                                                                                                    \
    QTEST_SET_MAIN_SOURCE_PATH                                                                                        \
    return QTest::qExec(&tc, argc, argv);                                                                             \
  });
