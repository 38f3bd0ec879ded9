#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <vector>

namespace klb {

class PcmFile;

// The latest PCM written to a stream, by its write position: what the server may still hold, for a
// fade to be written over. Once the sound is kept decoded in a file, what came unchanged from its
// round is held as where it lies there, so a loop played from one holds no copy of itself.
class HeldPcm final {
public:
    // Keeps up to capacity bytes of the stream; the position starts again at 0.
    void reset(qsizetype capacity);
    // Keeps up to capacity bytes from now on, letting go of what lies further back.
    void setCapacity(qsizetype capacity);
    // size bytes as written, from byte roundAt of the sound's round (-1: changed, as a fade-in does).
    void append(const char* data, std::size_t size, long long roundAt);
    // The round can be read back from file from now on: what is held of it as bytes is let go.
    void keep(std::shared_ptr<const PcmFile> file);
    long long written() const { return m_written; }
    // Bytes held as bytes, not as a place in the file.
    qsizetype inMemory() const;
    // From a position to the end, or up to length bytes of it, if it is still held and can be read;
    // empty otherwise.
    QByteArray since(long long from, long long length = -1) const;

private:
    void trim();

    struct Span {
        long long from = 0;
        long long to = 0;
        long long roundAt = -1;
        QByteArray bytes;                    // when not in a file
        std::shared_ptr<const PcmFile> file; // when in one
    };

    qsizetype m_capacity = 0;
    std::shared_ptr<const PcmFile> m_file;
    std::vector<Span> m_spans;
    long long m_written = 0;
};

} // namespace klb
