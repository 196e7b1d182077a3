// The one-copy protocol's reader against a second, deliberately naive reading of the
// same rules, with the bytes arriving in pieces of the sizes the input's first bytes
// choose: what a connection sends must read the same however the kernel splits it.
#include "InstanceRequests.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Reading
{
    std::vector<InstanceRequest> requests;
    bool overflowed = false;
};

bool ReferenceToken(const std::string &token)
{
    if (token.empty() || token.size() > std::size_t(InstanceRequestReader::MaxTokenLength))
        return false;
    for (const char c : token) {
        if (!(c >= '!' && c <= '~') || c == '"' || c == '\\')
            return false;
    }
    return true;
}

// Lines up to the first byte past the limits; each line that is a request.
Reading ReferenceRead(const std::string &bytes)
{
    Reading reading;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i + 1 > std::size_t(InstanceRequestReader::MaxConnectionBytes)
            || (bytes[i] != '\n' && i - lineStart >= std::size_t(InstanceRequestReader::MaxLineLength))) {
            reading.overflowed = true;
            break;
        }
        if (bytes[i] != '\n')
            continue;
        const std::string line = bytes.substr(lineStart, i - lineStart);
        lineStart = i + 1;
        using Kind = InstanceRequest::Kind;
        if (line == "restore")
            reading.requests.push_back({Kind::Restore, {}});
        else if (line == "quit")
            reading.requests.push_back({Kind::Quit, {}});
        else if (line == "knew")
            reading.requests.push_back({Kind::Knew, {}});
        else if (line == "forgot")
            reading.requests.push_back({Kind::Forgot, {}});
        else if (line == "next")
            reading.requests.push_back({Kind::Next, {}});
        else if (line == "back")
            reading.requests.push_back({Kind::Back, {}});
        else if (line == "pause")
            reading.requests.push_back({Kind::Pause, {}});
        else if (line.rfind("restore ", 0) == 0 && ReferenceToken(line.substr(8)))
            reading.requests.push_back({InstanceRequest::Kind::Restore, QByteArray::fromStdString(line.substr(8))});
    }
    return reading;
}

Reading ReadInPieces(const std::string &bytes, const std::vector<std::size_t> &pieces)
{
    Reading reading;
    InstanceRequestReader reader;
    std::size_t at = 0;
    for (std::size_t n = 0; at < bytes.size(); ++n) {
        const std::size_t size = std::min(bytes.size() - at, pieces.empty() ? bytes.size() : pieces[n % pieces.size()]);
        const bool fits = reader.Feed(bytes.data() + at, qsizetype(size));
        at += size;
        // The server takes what came whole before it hangs up.
        while (const std::optional<InstanceRequest> request = reader.Next())
            reading.requests.push_back(*request);
        if (!fits)
            break;
    }
    reading.overflowed = reader.Overflowed();
    return reading;
}

void Compare(const Reading &actual, const Reading &expected, const char *how)
{
    if (actual.overflowed != expected.overflowed || actual.requests.size() != expected.requests.size()) {
        std::fprintf(stderr, "%s: %zu requests%s, the rules give %zu%s\n", how, actual.requests.size(),
                     actual.overflowed ? " then hung up" : "", expected.requests.size(),
                     expected.overflowed ? " then hung up" : "");
        std::abort();
    }
    for (std::size_t i = 0; i < actual.requests.size(); ++i) {
        if (!(actual.requests[i] == expected.requests[i])) {
            std::fprintf(stderr, "%s: request %zu differs (token \"%s\", the rules give \"%s\")\n", how, i,
                         actual.requests[i].token.constData(), expected.requests[i].token.constData());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first bytes, up to a zero, give the sizes of the pieces; the rest is what is sent.
    std::vector<std::size_t> pieces;
    std::size_t at = 0;
    while (at < size && at < 8 && data[at] != 0)
        pieces.push_back(data[at++]);
    if (at < size)
        ++at;
    const std::string bytes(reinterpret_cast<const char *>(data) + at, size - at);
    const Reading expected = ReferenceRead(bytes);
    Compare(ReadInPieces(bytes, {}), expected, "read whole");
    Compare(ReadInPieces(bytes, pieces), expected, "read in pieces");
    return 0;
}
