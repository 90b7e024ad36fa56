// The streaming buffers of the Direct3D 9 stand-in and the device lock's
// wait: every batch's vertices and indices are written into a ring that is
// made once and never re-specified, so a full buffer never costs a new
// store.
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/d3d9/d3d9_stream.h"

void D3D9DeviceLock::Wait(unsigned tries)
{
    // Holds are a call long; after a while of yielding, sleep a little so
    // that a long hold (a shader being compiled, an upload at a present)
    // does not eat a core: longer the longer it lasts, up to a millisecond,
    // so that several threads waiting through it wake a few times each.
    constexpr unsigned kYields = 4096;
    if (tries < kYields)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(50u << std::min(4u, (tries - kYields) / 16)));
}

void D3D9StreamRing::Create(GLenum target, size_t bytes, bool persistent)
{
    m_target = target;
    m_size = bytes;
    m_head = 0;
    m_segment = 0;
    glGenBuffers(1, &m_buffer);
    glBindBuffer(target, m_buffer);
    if (persistent) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(target, static_cast<GLsizeiptr>(bytes), nullptr, flags);
        m_mapped = static_cast<BYTE*>(glMapBufferRange(target, 0, static_cast<GLsizeiptr>(bytes), flags));
    }
    if (!m_mapped) {
        // Without buffer storage (or when its mapping fails) the store is
        // made once here and written through unsynchronised ranges.
        if (persistent) {
            glDeleteBuffers(1, &m_buffer);
            glGenBuffers(1, &m_buffer);
            glBindBuffer(target, m_buffer);
        }
        glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    }
}

void D3D9StreamRing::Destroy()
{
    for (GLsync& f : m_fences)
        if (f) {
            glDeleteSync(f);
            f = nullptr;
        }
    if (m_mapped) {
        glBindBuffer(m_target, m_buffer);
        glUnmapBuffer(m_target);
        m_mapped = nullptr;
    }
    if (m_buffer)
        glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
}

void D3D9StreamRing::Enter(int segment)
{
    // Draws issued so far are the last readers of the segment being left.
    if (m_fences[m_segment])
        glDeleteSync(m_fences[m_segment]);
    m_fences[m_segment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_segment = segment;
    if (GLsync f = m_fences[segment]) {
        GLenum r = glClientWaitSync(f, 0, 0);
        if (r == GL_TIMEOUT_EXPIRED) {
            ++m_waits;
            const auto start = std::chrono::steady_clock::now();
            while (glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull) == GL_TIMEOUT_EXPIRED) {
            }
            m_waitMicros += D3D9MicrosSince(start);
        }
        glDeleteSync(f);
        m_fences[segment] = nullptr;
    }
}

size_t D3D9StreamRing::Write(const void* data, size_t bytes, size_t align)
{
    const size_t segmentBytes = m_size / kSegments;
    size_t at = (m_head + align - 1) / align * align;
    if (at + bytes > m_size)
        at = 0;
    // Segments are entered in order within a lap; a wrap enters segment 0.
    const int first = static_cast<int>(at / segmentBytes);
    const int last = static_cast<int>((at + bytes - 1) / segmentBytes);
    if (first != m_segment || at < m_head)
        Enter(first);
    for (int s = first + 1; s <= last; ++s)
        Enter(s);
    if (m_mapped) {
        std::memcpy(m_mapped + at, data, bytes);
    } else {
        glBindBuffer(m_target, m_buffer);
        const GLbitfield bits = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
        if (void* dst = glMapBufferRange(m_target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), bits)) {
            std::memcpy(dst, data, bytes);
            glUnmapBuffer(m_target);
        }
    }
    m_head = at + bytes;
    return at;
}
