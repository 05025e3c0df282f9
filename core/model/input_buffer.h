#pragma once

#include <cstddef>

// The decoder's input bytes, in memory mapped for it alone rather than taken from the heap. A
// frame of megabytes would otherwise move the allocator's own limits (what it maps apart, what
// it hands back), and later frames' memory would stay resident after the large one is gone;
// this buffer's pages go back to the system the moment it is let go.
class InputBuffer
{
public:
    InputBuffer() = default;
    ~InputBuffer();
    InputBuffer(const InputBuffer &) = delete;
    InputBuffer &operator=(const InputBuffer &) = delete;

    char *data() { return m_data; }
    const char *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }

    // Makes the buffer `size` bytes long, keeping its first bytes. Bytes past the old size are
    // unspecified (zero when newly mapped). Throws std::bad_alloc when no memory is left.
    void resize(size_t size);
    // Resizes, and has the system hand over every page now rather than on first touch: done
    // ahead of time, on a thread with nothing else to do.
    void resizeReady(size_t size);
    // Gives every page back.
    void release();

private:
    void remap(size_t size, bool ready);

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
