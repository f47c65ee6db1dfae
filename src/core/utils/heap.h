#pragma once
#include <chrono>
#include <cstddef>
#include <functional>

// The allocator's memory, given back to the system after large pieces of work. The
// application and the bench link jemalloc (see CMakeLists.txt), which gives freed pages
// back on its own about a second later; the calls here then purge what it still holds.
// The tests and the sanitizer build keep glibc's allocator, which keeps freed blocks in its
// arenas: after the lists of a shop's size were read, shown and replaced, the process
// held four to six times the memory it used. Elsewhere every call here does nothing.
namespace heap {

// Gives what the allocator holds free back to the system, now, on the calling thread. With
// glibc's it holds the allocator's locks while it walks the arenas (a hundred
// milliseconds to over a second at a shop's size), so any thread that allocates meanwhile waits: call it
// only where nothing waits on it (a test, a bench, a worker of its own with the event
// loop idle). After large work, ask for releaseFreedWhenQuiet() instead.
void releaseFreed();

// Asks for releaseFreed() on a worker once the application has been quiet for `quiet`:
// no further ask, no key press, click or wheel turn meanwhile, and no Busy alive, so the
// walk does not run while the screens redraw what the work changed, while someone types
// or while a list is fetched. Asks coalesce:
// a burst of them releases once. Any thread may ask. Without an application object it
// releases at once.
inline constexpr std::chrono::milliseconds kQuietPeriod{2000};
void releaseFreedWhenQuiet(std::chrono::milliseconds quiet = kQuietPeriod);

// Adds `trim`, run on the event loop's thread as each release asked for with
// releaseFreedWhenQuiet() starts, before the walk: for what is kept for reuse beyond the
// life of what made it (a figure worked out over a list, for the next screen built over
// the same list) to let go of it once nothing else holds the list, so that a list
// replaced by a fetch is not kept alive by it. A trim that frees much frees it on a
// worker and asks for a release again. Called on the event loop's thread; kept for the
// run.
void beforeQuietRelease(std::function<void()> trim);

// While one is alive, a release asked for with releaseFreedWhenQuiet() waits: held by a
// fetch of a list for as long as its answer is on its way, read and applied, whose work
// on the event loop would otherwise wait on the allocator's locks. Any thread.
class Busy {
 public:
  Busy();
  ~Busy();
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

// How many releases asked for with releaseFreedWhenQuiet() have run, for the tests and
// the bench.
[[nodiscard]] int quietReleasesDone();
// Whether a release was asked for that has not run yet (the last ask's, not an earlier
// one's): the bench reads memory once it has.
[[nodiscard]] bool releasePending();

// Which allocator the process runs on, and what it has handed out and holds beside that,
// in bytes, for the bench: with jemalloc, what is resident beyond what is in use; with
// glibc's, what its arenas hold free, resident or not.
struct Usage {
  const char* allocator = "none";
  std::size_t inUse = 0;
  std::size_t heldFree = 0;
};
[[nodiscard]] Usage usage();

// Keeps glibc's allocator to two arenas for the whole process (jemalloc takes the same
// settings from its configuration, in heap.cpp, before main). glibc otherwise gives each
// worker thread an arena of its own, and the decoded lists those threads allocate pin
// them half empty: at a shop's size the process held twice the memory it used. It also
// gives every block of a megabyte or more (an answer's body, its text in the cache, the
// array of a list of thousands) a mapping of its own, returned to the system when it is
// freed: glibc otherwise raises that bound to the largest block freed so far, and the
// next answers of tens of megabytes stay in the arenas for good. With jemalloc it gives
// the first arena the large blocks' handling its configuration gives the others (see
// heap.cpp). Call it first thing in main, before any thread starts; elsewhere it does
// nothing.
void limitArenas();

// Maps the pages of a block just allocated, before it is written: a block of a megabyte
// or more lies on pages given back to the system or never used (a mapping of its own with
// glibc's, limitArenas; pages jemalloc purged), and writing into it fresh takes a page
// fault every 4 KB. On a virtual machine one fault costs tens of microseconds, so copying
// a shop's 13 MB listing into its buffer as it arrived held the event loop some 60-100 ms;
// the kernel maps the same pages in one call in a few. Only whole pages inside the block
// are touched and their contents are kept, so it is safe on a block already partly
// written. Where the kernel cannot (before Linux 5.14, or elsewhere) it does nothing.
void mapInAdvance(void* block, std::size_t bytes);

// Maps, ahead of it, the pages of the next block of `bytes` the calling thread allocates:
// a block of that size allocated, mapped at once (mapInAdvance) and freed, which jemalloc
// keeps mapped for a while (dirty_decay_ms) and hands to the next block of its size from
// the same arena. For a large block written whole soon after, such as a window's first
// buffer. With another allocator, which gives such a block back to the system, it does
// nothing.
void mapNextBlock(std::size_t bytes);

}  // namespace heap
