#pragma once

class QThreadPool;

// The threads for work that would hold the UI thread past a frame: decoding a long node answer,
// working out a long history, drawing a long chart. Tasks get copies of what they need and touch no
// object of the UI thread; their results come back through futures.
//
// Not Qt's global pool: that one ends its threads when the application object goes, and on Windows
// a thread ending while the program exits can leave the C runtime's thread-key lock taken (mingw's
// threads), so the process never exits. These threads are made on first use, never expire and are
// never joined: they end with the process.
class WorkPool {
public:
    static QThreadPool* instance();

    // Returns once no task runs or waits; the threads stay. The program calls it when its event loop
    // ends, so that no task is still working while the process tears down; tests call it to let
    // every answer come back.
    static void waitIdle();
};
