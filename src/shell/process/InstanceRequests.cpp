#include "InstanceRequests.h"

namespace {

const QByteArray kRestore = QByteArrayLiteral("restore");
const QByteArray kQuit = QByteArrayLiteral("quit");

} // namespace

bool InstanceRequestReader::IsValidToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > MaxTokenLength)
        return false;
    for (const char c : token) {
        if (c < 0x21 || c > 0x7E || c == '"' || c == '\\')
            return false;
    }
    return true;
}

std::optional<InstanceRequest> InstanceRequestReader::Parse(const QByteArray &line)
{
    if (line == kRestore)
        return InstanceRequest{InstanceRequest::Kind::Restore, {}};
    if (line == kQuit)
        return InstanceRequest{InstanceRequest::Kind::Quit, {}};
    if (line.startsWith(kRestore + ' ')) {
        const QByteArray token = line.mid(kRestore.size() + 1);
        if (IsValidToken(token))
            return InstanceRequest{InstanceRequest::Kind::Restore, token};
    }
    return std::nullopt;
}

bool InstanceRequestReader::Feed(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size && !m_overflowed; ++i) {
        if (++m_received > MaxConnectionBytes) {
            m_overflowed = true;
        } else if (data[i] == '\n') {
            m_lines.append(m_line);
            m_line.clear();
        } else if (m_line.size() >= MaxLineLength) {
            m_overflowed = true;
        } else {
            m_line.append(data[i]);
        }
    }
    return !m_overflowed;
}

std::optional<InstanceRequest> InstanceRequestReader::Next()
{
    while (!m_lines.isEmpty()) {
        if (const std::optional<InstanceRequest> request = Parse(m_lines.takeFirst()))
            return request;
    }
    return std::nullopt;
}
