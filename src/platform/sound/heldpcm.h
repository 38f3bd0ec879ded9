#pragma once

#include <QByteArray>

#include <cstddef>

namespace klb {

// The latest PCM written to a stream, by its write position: what the server may still hold, for a
// fade to be written over.
class HeldPcm final {
public:
    // Keeps up to capacity bytes; the position starts again at 0.
    void reset(qsizetype capacity);
    void append(const char* data, std::size_t size);
    long long written() const { return m_written; }
    // Everything from a position to the end, if it is still held; empty otherwise.
    QByteArray since(long long from) const;

private:
    QByteArray m_ring;
    long long m_written = 0;
};

} // namespace klb
