#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

// The requests one copy of the program sends the copy that holds the lock, one line
// each: "restore", "restore <token>", "quit", and the card's "knew", "forgot", "next",
// "back", "pause". A connection is read through one reader; what comes in pieces reads
// as it would in one.
struct InstanceRequest
{
    enum class Kind { Restore, Quit, Knew, Forgot, Next, Back, Pause };
    Kind kind = Kind::Restore;
    QByteArray token;   // the start's activation token; empty for none and for the others

    bool operator==(const InstanceRequest &other) const { return kind == other.kind && token == other.token; }
};

class InstanceRequestReader
{
public:
    // The longest token passed on; startup notification ids are well below it.
    static constexpr int MaxTokenLength = 512;
    // A request is one short line, and a copy sends one or two: a client that sends a
    // longer line or more in all is not one of ours.
    static constexpr int MaxLineLength = MaxTokenLength + 64;
    static constexpr int MaxConnectionBytes = 4096;

    static bool IsValidToken(const QByteArray &token);
    // The request a line (without its '\n') makes; nothing for any other line.
    static std::optional<InstanceRequest> Parse(const QByteArray &line);
    // The line that asks for `kind` without a token (without its '\n').
    static QByteArray LineOf(InstanceRequest::Kind kind);

    // Takes what the client sent next; false once it has sent more than a client of
    // ours would, from then on for good (the lines before that are still taken).
    bool Feed(const char *data, qsizetype size);
    bool Overflowed() const { return m_overflowed; }
    // The next request of the whole lines received; lines that are no request are skipped.
    std::optional<InstanceRequest> Next();

private:
    QByteArray m_line;         // the line being received
    QByteArrayList m_lines;    // received whole, not yet taken
    qsizetype m_received = 0;
    bool m_overflowed = false;
};
