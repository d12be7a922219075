// How a thread of the program shares the processors with the others.
#pragma once

namespace ThreadShare {

// The calling thread runs from now on only when no thread of normal share
// is ready to run on its processor, and gives its processor up at once when
// one wakes (the scheduler's idle class; a nice value, even the lowest,
// would let it finish its time slice first, up to a few milliseconds in
// which the woken thread waits). Threads it starts inherit this, and no
// thread can return from it without privileges: call it only on a thread
// that starts no thread of its own (no Qt thread pool either) and ends
// when its work is done. False, and nothing changed, where the system
// refuses it.
bool runBehindOthers();

// Whether the calling thread runs behind the others as above.
bool runsBehindOthers();

// A thread that gives way to the others: with a tenth of a normal thread's
// weight it takes a free processor as any thread does, but a thread of
// normal share that wakes on its processor (the GUI thread after a reply it
// waited for) takes the processor back within a fraction of a millisecond,
// instead of waiting up to the end of a time slice of a few milliseconds.
constexpr int givingWayNice = 10;
// The lowest share a nice value gives.
constexpr int lowestNice = 19;

// The calling thread runs from now on at `nice` (up to lowestNice). Threads
// it starts inherit it, and no thread can return to a lower value without
// privileges: call it only on a thread whose every job may run at it. False,
// and nothing changed, where the system refuses it.
bool runAtNice(int nice);

// The calling thread's nice value.
int niceValue();

// Makes every thread of Qt's global thread pool now, from the calling thread
// and so with its share, and keeps them for the life of the program. Qt's
// raster engine hands large gradient fills (a tall scroll bar handle) to that
// pool and waits for them, and its smooth enlargement of a picture hands it
// parts of the work. A pool thread is made by whichever thread first finds
// the pool short of one, and keeps that thread's share: made by a decoding
// worker at the lowest share, it would afterwards serve the GUI thread's
// fills at that share, and the GUI thread would wait for it behind the
// decodes. Returns at once; each new thread is held only until all have
// started, so that none is reused before the last is made.
void makeQtPoolThreadsHere();

// Names the calling thread for the system's tools (top, ps, the scheduler's
// traces): at most 15 bytes are kept. A worker of a thread pool names itself
// at the start of each job, so that its pool's threads can be told apart.
void nameThisThread(const char *name);

} // namespace ThreadShare
