// Compares ParseIniInteger with a second, deliberately naive reading of the same
// rules, so a fault in either shows up as a disagreement.
#include "IniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool IsBlank(unsigned char c)
{
    // Every control character and the space count as blanks, as the profile reader does.
    return c <= ' ';
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    static const std::string digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? char(c - 'A' + 'a') : c;
    const std::size_t at = digits.find(lower);
    return at == std::string::npos || lower == '\0' ? -1 : int(at);
}

bool IsHexDigit(char c)
{
    return HexValue(c) >= 0;
}

// The digits after the leading zeros, or nothing when one is not a digit of the base.
std::optional<std::string> Significant(const std::string &digits, bool (*isDigit)(char))
{
    for (const char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
    }
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// The rules written out one by one: blanks, sign, then either decimal digits in
// the signed 32-bit range, or up to eight significant hexadecimal digits behind a
// prefix, taken as 32 bits; a sign negates the 32 bits.
std::optional<std::int32_t> ReferenceParse(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i])))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string rest = text.substr(i);

    bool hex = false;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        hex = true;
        rest.erase(0, 1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hex = true;
        rest.erase(0, 2);
    }
    if (rest.empty())
        return std::nullopt;

    if (hex) {
        const std::optional<std::string> significant = Significant(rest, IsHexDigit);
        if (!significant || significant->size() > 8)
            return std::nullopt;
        std::uint64_t bits = 0;
        for (const char c : *significant)
            bits = bits * 16 + std::uint64_t(HexValue(c));
        if (negative)
            bits = (std::uint64_t(1) << 32) - bits;
        bits &= 0xFFFFFFFFu;
        const std::int64_t value = bits >= 0x80000000u ? std::int64_t(bits) - (std::int64_t(1) << 32)
                                                        : std::int64_t(bits);
        return std::int32_t(value);
    }

    const std::optional<std::string> significant = Significant(rest, IsDecimalDigit);
    if (!significant || significant->size() > 10)
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (const char c : *significant)
        magnitude = magnitude * 10 + (c - '0');
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return std::int32_t(value);
}

std::string Describe(const std::optional<std::int32_t> &value)
{
    return value ? std::to_string(*value) : std::string("no value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto expected = ReferenceParse(text);
    const auto actual = ParseIniInteger(QByteArray(text.data(), qsizetype(text.size())));
    if (actual != expected) {
        std::fprintf(stderr, "ParseIniInteger gave %s, the rules give %s\n",
                     Describe(actual).c_str(), Describe(expected).c_str());
        std::abort();
    }
    return 0;
}
