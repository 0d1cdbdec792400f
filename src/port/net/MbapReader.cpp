#include "port/net/MbapReader.h"

namespace vx::mbap {

namespace {
std::uint16_t Word(const ByteFrame& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}
}  // namespace

void MbapReader::feed(const std::uint8_t* bytes, std::size_t count)
{
    if (count > 0)
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

MbapReader::Status MbapReader::next(Adu& adu)
{
    // Protocol and length are known after six bytes: a bad header is seen before its unit comes.
    if (m_bytes.size() >= 4 && Word(m_bytes, 2) != kProtocol)
        return Status::BadHeader;
    if (m_bytes.size() < 6)
        return Status::NeedMore;
    const std::uint16_t length = Word(m_bytes, 4);
    if (length < kMinLength || length > kMaxLength)
        return Status::BadHeader;
    // The length counts the unit, which is the header's last byte.
    const std::size_t total = kHeaderLength - 1 + length;
    if (m_bytes.size() < total)
        return Status::NeedMore;
    adu.transaction = Word(m_bytes, 0);
    adu.unit = m_bytes[kHeaderLength - 1];
    adu.pdu.assign(m_bytes.begin() + kHeaderLength, m_bytes.begin() + static_cast<std::ptrdiff_t>(total));
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(total));
    return Status::Complete;
}

std::size_t MbapReader::discard()
{
    const std::size_t count = m_bytes.size();
    m_bytes.clear();
    return count;
}

}  // namespace vx::mbap
