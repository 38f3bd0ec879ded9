#pragma once

#include "pcmsource.h"

#include <QString>

#include <cstdint>

namespace klb {

// A sound decoded before and kept in a file: a short header, then its PCM. Read with pread() into
// the caller's buffer, so playing it holds none of it in memory and costs next to nothing.
class PcmFile final : public PcmSource {
public:
    static constexpr qsizetype HeaderBytes = 32;
    struct Header {
        int rate = 0;
        std::uint64_t frames = 0;
        std::uint64_t source = 0; // a hash of what it was decoded from
    };
    static QByteArray header(const Header& header);

    // Opens it if it is whole: its header ours, its length what the header says.
    explicit PcmFile(const QString& path);
    ~PcmFile() override;
    PcmFile(const PcmFile&) = delete;
    PcmFile& operator=(const PcmFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    const Header& info() const { return m_header; }

    qsizetype read(char* out, qsizetype size) override;
    void rewind() override { m_at = 0; }
    // Reads on from byte at of the PCM (whole frames, within it); false if it is not.
    bool seek(std::uint64_t at);
    // size bytes from byte at of the PCM, without moving on; false if they cannot all be read.
    bool readAt(std::uint64_t at, char* out, qsizetype size) const;
    int rate() const override { return m_header.rate; }
    QString error() const override { return m_error; }

private:
    std::uint64_t pcmBytes() const;
    // 0 if all were read, else the errno (-1: the file ends first).
    int readFully(std::uint64_t at, char* out, std::uint64_t size) const;

    int m_fd = -1;
    Header m_header;
    std::uint64_t m_at = 0; // bytes of PCM read
    QString m_error;
};

} // namespace klb
