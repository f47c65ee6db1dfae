#include "core/utils/heap.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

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

// jemalloc's control entry point, there only in the executable that links it.
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue, std::size_t newLength)
    __attribute__((weak));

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

  // What was added with beforeQuietRelease() runs once as each release starts, not at the
  // ask, and on the event loop's thread, so a cache it trims is never touched from a
  // worker.
  void eachReleaseFirstRunsTheTrimsOnTheEventLoop() {
    static int s_runs = 0;
    static bool s_onLoop = true;
    static const bool s_added = [] {
      heap::beforeQuietRelease([] {
        ++s_runs;
        s_onLoop = s_onLoop && QThread::currentThread() == QCoreApplication::instance()->thread();
      });
      return true;
    }();
    QVERIFY(s_added);
    for (int i = 1; i <= 2; ++i) {
      const int runs = s_runs;
      const int released = heap::quietReleasesDone();
      heap::releaseFreedWhenQuiet(1ms);
      QCOMPARE(s_runs, runs);  // not at the ask
      QTRY_VERIFY(heap::quietReleasesDone() > released);
      QCOMPARE(s_runs, runs + 1);
    }
    QVERIFY(s_onLoop);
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

  // The next block of the size asked for comes with its pages in memory before anything
  // writes them, as the window's first buffer does.
  void theNextBlockOfTheSizeComesMapped() {
#if defined(__linux__)
    if (!mallctl) QSKIP("the allocator linked here is not jemalloc");
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Every whole page of a block in memory.
    const auto mapped = [page](const char* block, std::size_t bytes) {
      const auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~std::uintptr_t(page - 1);
      const std::size_t pages = bytes / page - 1;
      std::vector<unsigned char> resident(pages);
      if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return false;
      return std::all_of(resident.cbegin(), resident.cend(), [](unsigned char r) { return (r & 1) != 0; });
    };
    {
      constexpr std::size_t kProbe = 1024 * 1024;  // another size, not the next block's
      std::unique_ptr<char, decltype(&std::free)> probe(static_cast<char*>(std::malloc(kProbe)), &std::free);
      heap::mapInAdvance(probe.get(), kProbe);
      if (!mapped(probe.get(), kProbe)) QSKIP("this kernel does not map pages in advance");
    }
    constexpr std::size_t kBytes = std::size_t(1280) * 800 * 4;
    heap::mapNextBlock(kBytes);
    std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(kBytes)), &std::free);
    QVERIFY(mapped(block.get(), kBytes));
#else
    QSKIP("pages are looked at on Linux only");
#endif
  }

  // jemalloc read the whole configuration: every block of 4 kB or less lies on a slab of
  // four pages or more (or as many blocks as a slab can hold), so a shop's millions of small texts need a few times
  // fewer slab records, which jemalloc keeps for good once made. A setting it cannot read is left out with only a line
  // on the error output.
  void smallBlocksLieOnSlabsOfFourPages() {
    if (!mallctl) QSKIP("the allocator linked here is not jemalloc");
    unsigned bins = 0;
    std::size_t length = sizeof(bins);
    QCOMPARE(mallctl("arenas.nbins", &bins, &length, nullptr, 0), 0);
    int checked = 0;
    for (unsigned bin = 0; bin < bins; ++bin) {
      std::size_t size = 0;
      std::size_t slab = 0;
      length = sizeof(size);
      const QByteArray prefix = "arenas.bin." + QByteArray::number(bin);
      QCOMPARE(mallctl((prefix + ".size").constData(), &size, &length, nullptr, 0), 0);
      if (size > 4096) continue;
      length = sizeof(slab);
      QCOMPARE(mallctl((prefix + ".slab_size").constData(), &slab, &length, nullptr, 0), 0);
      std::uint32_t blocks = 0;
      length = sizeof(blocks);
      QCOMPARE(mallctl((prefix + ".nregs").constData(), &blocks, &length, nullptr, 0), 0);
      // The smallest sizes stop at the 512 blocks a slab holds at most.
      QVERIFY2(slab >= 4 * 4096 || blocks >= 512,
               qPrintable(QStringLiteral("%1-byte blocks on slabs of %2 bytes").arg(size).arg(slab)));
      ++checked;
    }
    QVERIFY(checked > 10);
  }

  // A block of 10 MB freed is kept for the next one, whichever of the two arenas the
  // thread was given: one given back at once is faulted in afresh, every 4 kB of it (the
  // PDF writer takes two such blocks for every page). The first arena is made before
  // jemalloc reads its configuration and gave them back until told otherwise.
  void aLargeBlockFreedIsKeptForTheNextOnEveryArena() {
    if (!mallctl) QSKIP("the allocator linked here is not jemalloc");
    heap::limitArenas();  // as main does first thing
    constexpr std::size_t kBytes = 10 * 1024 * 1024;
    constexpr std::size_t kPage = 4096;
    unsigned own = 0;
    std::size_t length = sizeof(own);
    QCOMPARE(mallctl("thread.arena", &own, &length, nullptr, 0), 0);
    for (unsigned arena : {0U, 1U}) {
      QCOMPARE(mallctl("thread.arena", nullptr, nullptr, &arena, sizeof(arena)), 0);
      const auto dirty = [arena] {
        std::uint64_t epoch = 1;
        std::size_t size = sizeof(epoch);
        (void)mallctl("epoch", &epoch, &size, &epoch, size);
        std::size_t pages = 0;
        size = sizeof(pages);
        const QByteArray name = "stats.arenas." + QByteArray::number(arena) + ".pdirty";
        return mallctl(name.constData(), &pages, &size, nullptr, 0) == 0 ? pages : 0;
      };
      const std::size_t before = dirty();
      void* volatile block = std::malloc(kBytes);  // kept from the optimiser, which drops the pair
      std::memset(block, 1, kBytes);
      std::free(block);
      const std::size_t after = dirty();
      const std::size_t kept = after > before ? after - before : 0;
      QVERIFY2(kept >= kBytes / kPage / 2, qPrintable(QStringLiteral("arena %1 kept %2 pages").arg(arena).arg(kept)));
    }
    QCOMPARE(mallctl("thread.arena", nullptr, nullptr, &own, sizeof(own)), 0);
  }
};

VARNOK_TEST_MAIN(HeapTest)
#include "heap_test.moc"
