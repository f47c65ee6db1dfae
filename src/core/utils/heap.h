#pragma once
// Gives the memory a large piece of work has freed back to the system. glibc keeps freed
// blocks in the arena of the thread that used them, so after a worker decoded a listing
// of tens of megabytes the process would hold that peak for good; elsewhere this does
// nothing. Call it on the thread that did the work, after its temporaries are gone.
namespace heap {

void releaseFreed();

// Keeps the allocator to two arenas for the whole process. glibc otherwise gives each
// worker thread an arena of its own, and the decoded lists those threads allocate pin
// them half empty: at a shop's size the process held twice the memory it used. It also
// gives every block of a megabyte or more (an answer's body, its text in the cache, the
// array of a list of thousands) a mapping of its own, returned to the system when it is
// freed: glibc otherwise raises that bound to the largest block freed so far, and the
// next answers of tens of megabytes stay in the arenas for good. Call it first thing in
// main, before any thread starts; elsewhere it does nothing.
void limitArenas();

}  // namespace heap
