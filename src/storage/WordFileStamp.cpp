#include "WordFileStamp.h"

// Compiled in: the hash is a few functions, not worth a shared library mapped at start.
#define XXH_INLINE_ALL
#include <xxhash.h>

struct WordFileStamp::Builder::HashState
{
    XXH3_state_t state;
};

WordFileStamp WordFileStamp::Absent()
{
    return WordFileStamp();
}

WordFileStamp WordFileStamp::Of(QByteArrayView bytes)
{
    Builder builder;
    builder.Add(bytes);
    return builder.Stamp();
}

// A 128-bit hash that keeps pace with reading the file: a cryptographic one would
// cost more than the read itself, and nobody gains by forging a word list's stamp.
WordFileStamp::Builder::Builder()
    : m_hash(new HashState())
{
    XXH3_128bits_reset(&m_hash->state);
}

void WordFileStamp::Builder::FreeState::operator()(HashState *state) const
{
    delete state;
}

void WordFileStamp::Builder::Add(QByteArrayView bytes)
{
    m_size += bytes.size();
    XXH3_128bits_update(&m_hash->state, bytes.data(), size_t(bytes.size()));
}

WordFileStamp WordFileStamp::Builder::Stamp() const
{
    XXH128_canonical_t digest;
    XXH128_canonicalFromHash(&digest, XXH3_128bits_digest(&m_hash->state));
    WordFileStamp stamp;
    stamp.m_exists = true;
    stamp.m_size = m_size;
    stamp.m_hash = QByteArray(reinterpret_cast<const char *>(digest.digest), sizeof digest.digest);
    return stamp;
}

bool WordFileStamp::operator==(const WordFileStamp &other) const
{
    return m_exists == other.m_exists && m_size == other.m_size && m_hash == other.m_hash;
}
