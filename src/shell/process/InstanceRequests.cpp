/*
 * Turns the bytes of one connection into requests. Feed cuts them into lines and enforces the size
 * limits, then Next parses the stored lines in order of arrival. An unfinished line waits in the
 * reader until its '\n' comes, so how the bytes were split across reads makes no difference.
 */
#include "InstanceRequests.h"

namespace {

using Kind = InstanceRequest::Kind;

const QByteArray kRestore = QByteArrayLiteral("restore");

// The requests that are one word.
const struct
{
    // Holds only constants, so it is ready before any dynamic initialisation: SingleInstance.cpp
    // calls LineOf while its own globals are being set up.
    Kind kind;
    const char *line;
} kWords[] = {
    {Kind::Restore, "restore"}, {Kind::Quit, "quit"}, {Kind::Knew, "knew"}, {Kind::Forgot, "forgot"},
    {Kind::Next, "next"},       {Kind::Back, "back"}, {Kind::Pause, "pause"},
};

} // namespace

bool InstanceRequestReader::IsValidToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > MaxTokenLength)
        return false;
    for (const char c : token) {
        // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7E).
        // Blanks and line breaks fail too, so a token cannot split a request line.
        if (c < 0x21 || c > 0x7E || c == '"' || c == '\\')
            return false;
    }
    return true;
}

std::optional<InstanceRequest> InstanceRequestReader::Parse(const QByteArray &line)
{
    for (const auto &word : kWords) {
        if (line == word.line)
            return InstanceRequest{word.kind, {}};
    }
    // "restore " with nothing after it is no request, as an empty token is not valid.
    if (line.startsWith(kRestore + ' ')) {
        const QByteArray token = line.mid(kRestore.size() + 1);
        if (IsValidToken(token))
            return InstanceRequest{InstanceRequest::Kind::Restore, token};
    }
    return std::nullopt;
}

QByteArray InstanceRequestReader::LineOf(Kind kind)
{
    for (const auto &word : kWords) {
        if (word.kind == kind)
            return word.line;
    }
    return kRestore;
}

bool InstanceRequestReader::Feed(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size && !m_overflowed; ++i) {
        // The '\n' counts towards the total as well: byte 4096 is still taken, byte 4097
        // overflows. A line may hold 576 bytes before its '\n'.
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
