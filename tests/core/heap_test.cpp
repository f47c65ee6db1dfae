#include "core/utils/heap.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

// The allocator this executable links: the application's (jemalloc) in the test of that
// name, the system's in every other test.
#ifndef VARNOK_HEAP_ALLOCATOR
#define VARNOK_HEAP_ALLOCATOR "glibc"
#endif

namespace {

// The process's own resident memory, from the kernel's count, in kilobytes.
long anonymousKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').first().toLong();
  return -1;
}

}  // namespace

class HeapTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aBurstOfAsksReleasesOnceAfterTheQuietPeriod() {
    const int before = heap::quietReleasesDone();
    QElapsedTimer sinceLastAsk;
    for (int i = 0; i < 5; ++i) {
      heap::releaseFreedWhenQuiet(150ms);
      sinceLastAsk.start();
    }
    QVERIFY(heap::releasePending());
    QTRY_COMPARE_WITH_TIMEOUT(heap::quietReleasesDone(), before + 1, 10'000);
    QVERIFY(sinceLastAsk.elapsed() >= 150);
    QTRY_VERIFY(!heap::releasePending());
    // Nothing else is pending: the burst was one release. Time passing is what is tested.
    QTest::qWait(450);
    QCOMPARE(heap::quietReleasesDone(), before + 1);
  }

  void aReleaseWaitsWhileWorkIsOnItsWay() {
    const int before = heap::quietReleasesDone();
    {
      const heap::Busy fetching;
      heap::releaseFreedWhenQuiet(50ms);
      QTest::qWait(300);  // well past the quiet period: time passing is what is tested
      QCOMPARE(heap::quietReleasesDone(), before);
    }
    QTRY_COMPARE_WITH_TIMEOUT(heap::quietReleasesDone(), before + 1, 10'000);
  }

  // A key press, a click or a wheel turn while a release waits starts the wait again, so
  // the allocator's walk never runs while someone is typing or scrolling.
  void inputMeanwhileStartsTheWaitAgain_data() {
    QTest::addColumn<int>("input");
    QTest::newRow("key press") << int(QEvent::KeyPress);
    QTest::newRow("mouse press") << int(QEvent::MouseButtonPress);
    QTest::newRow("wheel") << int(QEvent::Wheel);
  }
  void inputMeanwhileStartsTheWaitAgain() {
    QFETCH(int, input);
    const int before = heap::quietReleasesDone();
    QObject receiver;
    heap::releaseFreedWhenQuiet(2000ms);
    QTest::qWait(100);  // partway through the quiet period
    QCOMPARE(heap::quietReleasesDone(), before);
    QElapsedTimer sinceInput;
    sinceInput.start();
    if (input == int(QEvent::KeyPress)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QCoreApplication::sendEvent(&receiver, &press);
    } else if (input == int(QEvent::MouseButtonPress)) {
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(&receiver, &press);
    } else {
      QWheelEvent turn(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(&receiver, &turn);
    }
    QTRY_COMPARE_WITH_TIMEOUT(heap::quietReleasesDone(), before + 1, 10'000);
    QVERIFY2(sinceInput.elapsed() >= 2000, qPrintable(QString::number(sinceInput.elapsed())));
  }

  // The allocator the build links is the one behind malloc, in this executable and in
  // Qt's libraries alike (a list's array is allocated inside Qt); what it hands out is
  // counted, and what is freed goes back to the system when asked, not only at the top
  // of the heap: the blocks are small, below any size given a mapping of its own.
  void theLinkedAllocatorCountsAndGivesBackWhatIsFreed() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator stands for every other");
#endif
    const heap::Usage before = heap::usage();
    QCOMPARE(QByteArray(before.allocator), QByteArray(VARNOK_HEAP_ALLOCATOR));
    {
      const QByteArray insideQt(16 * 1024 * 1024, 'x');
      QVERIFY(heap::usage().inUse >= before.inUse + insideQt.size());
    }
    constexpr std::size_t kBlock = 1024;
    constexpr std::size_t kBlocks = 64 * 1024;  // 64 MB
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.push_back(std::malloc(kBlock));
      std::memset(blocks.back(), int(i % 251), kBlock);
    }
    QVERIFY(heap::usage().inUse >= before.inUse + kBlock * kBlocks);
    const long held = anonymousKb();
    for (void* block : blocks) std::free(block);
    heap::releaseFreed();
    const long after = anonymousKb();
    if (held < 0) QSKIP("no /proc/self/status here");
    QVERIFY2(held - after > 48 * 1024, qPrintable(QStringLiteral("%1 kB resident before, %2 kB after").arg(held).arg(after)));
  }

  // What was written before the pages were mapped is kept, and every page is written once
  // the call returns, whatever the block's alignment. An answer's buffer is mapped after
  // its first pieces may already be in it.
  void aBlockMappedInAdvanceKeepsWhatItHolds() {
    constexpr std::size_t kBytes = 3 * 1024 * 1024 + 123;
    std::unique_ptr<char, decltype(&std::free)> raw(static_cast<char*>(std::malloc(kBytes + 1)), &std::free);
    char* block = raw.get() + 1;  // not on a page boundary
    for (std::size_t i = 0; i < kBytes / 2; ++i) block[i] = char(i % 251);
    heap::mapInAdvance(block, kBytes);
    heap::mapInAdvance(block, 0);
    heap::mapInAdvance(block + 10, 100);  // within one page: nothing to map
    for (std::size_t i = 0; i < kBytes / 2; ++i) {
      if (block[i] != char(i % 251)) QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }
    std::memset(block + kBytes / 2, 7, kBytes - kBytes / 2);
    QCOMPARE(block[kBytes - 1], char(7));
#if defined(__linux__)
    // The pages of the untouched half are in memory before anything writes them.
    std::unique_ptr<char, decltype(&std::free)> fresh(static_cast<char*>(std::malloc(kBytes)), &std::free);
    heap::mapInAdvance(fresh.get(), kBytes);
    const long page = sysconf(_SC_PAGESIZE);
    auto first = (reinterpret_cast<std::uintptr_t>(fresh.get()) + page - 1) & ~std::uintptr_t(page - 1);
    const std::size_t pages = 64;
    std::vector<unsigned char> resident(pages);
    QCOMPARE(mincore(reinterpret_cast<void*>(first), pages * page, resident.data()), 0);
    if (std::count(resident.cbegin(), resident.cend(), 0) == long(pages))
      QSKIP("this kernel does not map pages in advance");
    QVERIFY(std::all_of(resident.cbegin(), resident.cend(), [](unsigned char r) { return (r & 1) != 0; }));
#endif
  }
};

VARNOK_TEST_MAIN(HeapTest)
#include "heap_test.moc"
