#pragma once
// VARNOK_TEST_MAIN(TestClass): each test executable gets its own throwaway HOME, XDG
// folders, temporary folder and Qt test-mode paths, so tests run in parallel without
// sharing settings and leave nothing behind, a fixed en_US locale, the offscreen
// platform, and reduced motion unless VARNOK_REDUCE_MOTION says otherwise
// (VARNOK_REDUCE_MOTION=0 runs with animations on).
// A test linked with Qt Widgets runs in a QApplication, one without in a QGuiApplication;
// one linked with the screens registers what they lend the layers below
// (registerScreenServices()), as main() does.
// The two conditional headers are named through macros, so the scan that links a test
// with what it includes (tests/CMakeLists.txt) does not take them for uses.
#ifdef QT_WIDGETS_LIB
#define VARNOK_TEST_APPLICATION_HEADER <QApplication>
#define VARNOK_TEST_APPLICATION QApplication
#else
#define VARNOK_TEST_APPLICATION_HEADER <QGuiApplication>
#define VARNOK_TEST_APPLICATION QGuiApplication
#endif
#include VARNOK_TEST_APPLICATION_HEADER
#ifdef VARNOK_UI_LIB
#define VARNOK_TEST_SCREENS_HEADER "core/widgets/screen_services.h"
#include VARNOK_TEST_SCREENS_HEADER
#define VARNOK_TEST_REGISTER_SCREENS() registerScreenServices()
#else
#define VARNOK_TEST_REGISTER_SCREENS() static_cast<void>(0)
#endif
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// Call before the QApplication exists.
inline QTemporaryDir& isolateProcess() {
  static QTemporaryDir dir;
  const QByteArray root = dir.path().toUtf8();
  qputenv("HOME", root + "/home");
  qputenv("XDG_CONFIG_HOME", root + "/config");
  qputenv("XDG_DATA_HOME", root + "/data");
  qputenv("XDG_CACHE_HOME", root + "/cache");
  // Temporary files too (QTemporaryDir, what the application writes to the temporary
  // folder), so a test leaves nothing behind in the system's.
  QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
  qputenv("TMPDIR", root + "/tmp");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "Africa/Nairobi");
  // Reduced unless the run asks for motion (CTest runs screens both ways).
  if (!qEnvironmentVariableIsSet("VARNOK_REDUCE_MOTION")) qputenv("VARNOK_REDUCE_MOTION", "1");
  QStandardPaths::setTestModeEnabled(true);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  return dir;
}

}  // namespace testsupport

#define VARNOK_TEST_MAIN(TestObject)                      \
  int main(int argc, char** argv) {                       \
    testsupport::isolateProcess();                        \
    VARNOK_TEST_APPLICATION app(argc, argv);              \
    app.setApplicationName(QStringLiteral("VarnokTest")); \
    VARNOK_TEST_REGISTER_SCREENS();                       \
    TestObject tc;                                        \
    QTEST_SET_MAIN_SOURCE_PATH                            \
    return QTest::qExec(&tc, argc, argv);                 \
  }
