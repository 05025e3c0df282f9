#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Reads the fonts on a thread of its own while the program starts: fontconfig's configuration
// at once (some milliseconds of XML), then, once fillDatabase() says the application object
// exists, the toolkit's font database (the first text of the window needs both). The database
// is shared and locked, so a first text waits at most for what is left.
// finish() (or the destructor) waits for the thread; it must run while the application object
// still exists, because the database belongs to it.
class FontPreload
{
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload &) = delete;
    FontPreload &operator=(const FontPreload &) = delete;

    void fillDatabase();
    void finish();

private:
    enum class Next { Wait, Fill, Stop };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Next m_next = Next::Wait;
    std::thread m_thread;
};
