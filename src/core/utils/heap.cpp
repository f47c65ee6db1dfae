#include "core/utils/heap.h"

#include "core/utils/async.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

extern "C" {
// jemalloc's control entry point, there only where the executable links jemalloc.
int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue, std::size_t newLength)
    __attribute__((weak));
// Read by jemalloc as it starts, before main; glibc's allocator never looks at it. Two
// arenas, as glibc's are kept to; freed pages go back to the system over about a second,
// from jemalloc's own thread, so no thread that allocates pays for it. Blocks of 8 MB
// and more too (oversize_threshold:0): jemalloc otherwise serves them from an arena of
// their own that gives every one back as it is freed, on the freeing thread, and the
// next is faulted in afresh. The PDF writer takes two blocks of 10 MB for every page it
// compresses, so a report of 37 pages spent half its time there; an answer's body of a
// shop's size is one of them too. And the blocks of 4 KB and less on slabs of four pages
// (slab_sizes): jemalloc keeps a record of its own for every slab (one to seven pages
// by default), and never gives a record's memory back; a shop's lists are millions of
// small texts, and the records made while a 200 of the sales list was read beside the
// list it replaces stayed resident after it, some 5 to 8 MB over a session at 4x.
extern const char* malloc_conf;
const char* malloc_conf =
    "narenas:2,background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,oversize_threshold:0,"
    "slab_sizes:1-4096:4";
}

namespace heap {

namespace {

bool jemalloc() { return mallctl != nullptr; }

// Every arena at once, in jemalloc's control names.
constexpr const char* kPurgeAllArenas = "arena.4096.purge";

constexpr std::size_t kUnknown = std::size_t(-1);
// A megabyte of 4 kB pages: what other threads may have freed since the purge began.
constexpr std::size_t kSmallDirtyPages = 256;

// The pages freed and not yet given back, over every arena.
std::size_t dirtyPages() {
  std::uint64_t epoch = 1;
  std::size_t length = sizeof(epoch);
  if (mallctl("epoch", &epoch, &length, &epoch, length) != 0) return kUnknown;
  std::size_t pages = 0;
  length = sizeof(pages);
  if (mallctl("stats.arenas.4096.pdirty", &pages, &length, nullptr, 0) != 0) return kUnknown;
  return pages;
}

std::atomic<int> s_quietReleases{0};
std::atomic<int> s_busy{0};
// Asks are numbered; a walk that starts once the n-th was made has released for it.
std::atomic<quint64> s_asks{0};
std::atomic<quint64> s_releasedAsks{0};

// What beforeQuietRelease() added, on the event loop's thread only.
std::vector<std::function<void()>>& quietTrims() {
  static std::vector<std::function<void()>> s_trims;
  return s_trims;
}

// How soon a release that found work on its way looks again.
constexpr std::chrono::milliseconds kBusyRetry{100};

// Waits on the event loop's thread for the application to be quiet, then releases on a
// worker. It watches input only while a release is pending.
class QuietRelease : public QObject {
 public:
  explicit QuietRelease(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);  // never early: a coarse one may be 5 % early
    connect(&m_timer, &QTimer::timeout, this, &QuietRelease::release);
  }

  void ask(std::chrono::milliseconds quiet) {
    m_quiet = quiet;
    if (!m_timer.isActive()) qApp->installEventFilter(this);
    m_timer.start(m_quiet);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::Wheel) m_timer.start(m_quiet);
    return QObject::eventFilter(watched, event);
  }

 private:
  void release() {
    if (s_busy.load() > 0) {
      m_timer.start(kBusyRetry);
      return;
    }
    qApp->removeEventFilter(this);
    for (const std::function<void()>& trim : quietTrims()) trim();
    auto walk = [asked = s_asks.load()] {
      releaseFreed();
      s_quietReleases.fetch_add(1);
      s_releasedAsks.store(asked);
    };
    async::start(async::compute(std::move(walk)), QStringLiteral("Releasing freed memory"));
  }

  QTimer m_timer;
  std::chrono::milliseconds m_quiet = kQuietPeriod;
};

QuietRelease* quietRelease() {
  static QPointer<QuietRelease> s_release;
  if (!s_release) s_release = new QuietRelease(QCoreApplication::instance());
  return s_release;
}

}  // namespace

void releaseFreed() {
  if (jemalloc()) {
    // A purge that finds jemalloc's own thread purging the same arena returns at once,
    // having given back nothing: ask again until what is left dirty is small, or for at
    // most a fifth of a second, which that thread's slice of work never outlasts.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (;;) {
      (void)mallctl(kPurgeAllArenas, nullptr, nullptr, nullptr, 0);
      const std::size_t left = dirtyPages();
      if (left == kUnknown || left < kSmallDirtyPages || std::chrono::steady_clock::now() >= giveUp) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

Usage usage() {
  if (jemalloc()) {
    // The figures are those of the last epoch: advance it first.
    std::uint64_t epoch = 1;
    std::size_t length = sizeof(epoch);
    (void)mallctl("epoch", &epoch, &length, &epoch, length);
    std::size_t allocated = 0;
    std::size_t resident = 0;
    length = sizeof(std::size_t);
    (void)mallctl("stats.allocated", &allocated, &length, nullptr, 0);
    length = sizeof(std::size_t);
    (void)mallctl("stats.resident", &resident, &length, nullptr, 0);
    return {"jemalloc", allocated, resident > allocated ? resident - allocated : 0};
  }
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return {"glibc", info.uordblks + info.hblkhd, info.fordblks};
#else
  return {};
#endif
}

void releaseFreedWhenQuiet(std::chrono::milliseconds quiet) {
#if defined(__GLIBC__)
  const quint64 asked = s_asks.fetch_add(1) + 1;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    releaseFreed();
    s_quietReleases.fetch_add(1);
    s_releasedAsks.store(asked);
    return;
  }
  QMetaObject::invokeMethod(
      app, [quiet] { quietRelease()->ask(quiet); }, Qt::QueuedConnection);
#else
  (void)quiet;
#endif
}

void beforeQuietRelease(std::function<void()> trim) { quietTrims().push_back(std::move(trim)); }

Busy::Busy() { s_busy.fetch_add(1); }

Busy::~Busy() { s_busy.fetch_sub(1); }

int quietReleasesDone() { return s_quietReleases.load(); }

bool releasePending() { return s_releasedAsks.load() < s_asks.load(); }

void limitArenas() {
  if (jemalloc()) {
    // jemalloc makes its first arena before it reads oversize_threshold:0, and that arena
    // keeps the default: every block of 8 MB or more freed there is given back to the
    // system at once, on the freeing thread, and the next one faulted in afresh. The
    // arenas made later keep them, as the configuration asks; a worker that happens to
    // be given the first arena now does too (the PDF writer's two blocks of 10 MB a page).
    std::size_t never = std::numeric_limits<std::size_t>::max();
    (void)mallctl("arena.0.oversize_threshold", nullptr, nullptr, &never, sizeof(never));
    return;
  }
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void mapInAdvance(void* block, std::size_t bytes) {
#if defined(__linux__)
  // An older kernel refuses the advice it does not know, and the block faults as before.
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (page == 0 || end <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

void mapNextBlock(std::size_t bytes) {
  if (!jemalloc()) return;
  void* block = std::malloc(bytes);
  if (!block) return;
  mapInAdvance(block, bytes);
  std::free(block);
}

}  // namespace heap
