/*
 * Keeps bytes in a private anonymous mapping. Growing past the capacity moves them to a new
 * mapping, which makes earlier `data()` pointers invalid; a smaller size keeps the mapping, and
 * `release` unmaps it.
 */
#include "core/model/input_buffer.h"

#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t pageRounded(size_t size)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192.
    return (size + page - 1) / page * page;
}

} // namespace

InputBuffer::~InputBuffer()
{
    release();
}

void InputBuffer::resize(size_t size)
{
    if (size > m_capacity)
        remap(size, false);
    m_size = size;
}

void InputBuffer::resizeReady(size_t size)
{
    if (size > m_capacity)
        remap(size, true);
    m_size = size;
}

void InputBuffer::release()
{
    if (m_data)
        munmap(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void InputBuffer::remap(size_t size, bool ready)
{
    const size_t capacity = pageRounded(size);
    void *mapped = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | (ready ? MAP_POPULATE : 0), -1, 0);
    // Thrown before any member changes, so the old contents survive a failed growth.
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *const data = static_cast<char *>(mapped);
    if (m_size > 0)
        std::memcpy(data, m_data, m_size);
    // Must follow the copy, since it unmaps the old bytes. It also sets `m_size` to 0, which the
    // calling resize then sets anew.
    release();
    m_data = data;
    m_capacity = capacity;
}
