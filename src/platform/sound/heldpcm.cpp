#include "heldpcm.h"

#include <algorithm>
#include <cstring>

namespace klb {

void HeldPcm::reset(qsizetype capacity)
{
    m_ring = QByteArray(capacity, '\0');
    m_written = 0;
}

void HeldPcm::append(const char* data, std::size_t size)
{
    const auto ring = std::size_t(m_ring.size());
    while (ring > 0 && size > 0) {
        const std::size_t at = std::size_t(m_written) % ring;
        const std::size_t piece = std::min(size, ring - at);
        std::memcpy(m_ring.data() + at, data, piece);
        data += piece;
        size -= piece;
        m_written += (long long)piece;
    }
}

QByteArray HeldPcm::since(long long from) const
{
    if (from >= m_written || from < m_written - m_ring.size() || from < 0)
        return {};
    QByteArray out(qsizetype(m_written - from), Qt::Uninitialized);
    const auto ring = (long long)m_ring.size();
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = m_ring[qsizetype((from + i) % ring)];
    return out;
}

} // namespace klb
