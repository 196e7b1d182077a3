#include "WordFileStamp.h"

#include <xxhash.h>

#include <new>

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
    : m_hash(XXH3_createState())
{
    if (!m_hash || XXH3_128bits_reset(m_hash.get()) != XXH_OK)
        throw std::bad_alloc();
}

void WordFileStamp::Builder::FreeState::operator()(XXH3_state_s *state) const
{
    XXH3_freeState(state);
}

void WordFileStamp::Builder::Add(QByteArrayView bytes)
{
    m_size += bytes.size();
    XXH3_128bits_update(m_hash.get(), bytes.data(), size_t(bytes.size()));
}

WordFileStamp WordFileStamp::Builder::Stamp() const
{
    XXH128_canonical_t digest;
    XXH128_canonicalFromHash(&digest, XXH3_128bits_digest(m_hash.get()));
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
