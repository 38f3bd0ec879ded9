/*
 * Keeps a sliding window over the written stream as back-to-back spans, each with its own bytes or
 * a place in a decoded file. append() extends it and trim() drops what has left it; keep() turns
 * byte spans into file spans, and since() joins both kinds into one block.
 */
#include "heldpcm.h"

#include "pcmfile.h"

#include <algorithm>

namespace klb {

void HeldPcm::reset(qsizetype capacity)
{
    m_capacity = std::max<qsizetype>(capacity, 0);
    m_file.reset();
    m_spans.clear();
    m_written = 0;
}

void HeldPcm::setCapacity(qsizetype capacity)
{
    m_capacity = std::max<qsizetype>(capacity, 0);
    trim();
}

void HeldPcm::append(const char* data, std::size_t size, long long roundAt)
{
    // With no capacity the write position stands still too.
    if (m_capacity == 0 || size == 0)
        return;
    const long long from = m_written;
    m_written += (long long)size;
    const bool inFile = m_file && roundAt >= 0;
    Span* last = m_spans.empty() ? nullptr : &m_spans.back();
    // A span of 4096 bytes at round position 8192 grows by a piece at 12288; a round starting
    // again at 0 gets a new span.
    if (inFile && last && last->file == m_file && last->roundAt + (last->to - last->from) == roundAt) {
        last->to = m_written;
    } else if (inFile) {
        m_spans.push_back({from, m_written, roundAt, {}, m_file});
    } else {
        m_spans.push_back({from, m_written, roundAt, QByteArray(data, qsizetype(size)), nullptr});
    }
    trim();
}

void HeldPcm::trim()
{
    // With 10000 written and a capacity of 4000, a span from 5000 to 7000 stays whole, while one
    // ending at 6000 goes.
    const long long oldest = m_written - m_capacity;
    m_spans.erase(m_spans.begin(), std::find_if(m_spans.begin(), m_spans.end(),
                                                [oldest](const Span& span) { return span.to > oldest; }));
}

void HeldPcm::keep(std::shared_ptr<const PcmFile> file)
{
    m_file = std::move(file);
    // Spans placed in an earlier file share its ownership, so they stay readable after it is
    // replaced or dropped here.
    if (!m_file)
        return;
    for (Span& span : m_spans) {
        if (span.roundAt >= 0 && !span.file) {
            span.bytes = QByteArray();
            span.file = m_file;
        }
    }
}

qsizetype HeldPcm::inMemory() const
{
    qsizetype bytes = 0;
    for (const Span& span : m_spans)
        bytes += span.bytes.size();
    return bytes;
}

QByteArray HeldPcm::since(long long from, long long length) const
{
    // A start behind the window is refused even where a span kept whole still covers it.
    if (from >= m_written || from < m_written - m_capacity || from < 0 || m_spans.empty() ||
        m_spans.front().from > from || length == 0)
        return {};
    const long long end = length < 0 ? m_written : std::min(m_written, from + length);
    QByteArray out(qsizetype(end - from), Qt::Uninitialized);
    for (const Span& span : m_spans) {
        if (span.to <= from)
            continue;
        if (span.from >= end)
            break;
        const long long first = std::max(from, span.from);
        char* to = out.data() + (first - from);
        const auto count = qsizetype(std::min(span.to, end) - first);
        if (!span.file)
            std::copy_n(span.bytes.constData() + (first - span.from), count, to);
        else if (!span.file->readAt(std::uint64_t(span.roundAt + (first - span.from)), to, count))
            return {};
    }
    return out;
}

} // namespace klb
