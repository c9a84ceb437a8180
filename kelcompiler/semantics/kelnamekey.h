#ifndef KELNAMEKEY_H
#define KELNAMEKEY_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// What the name index keeps of a name beside its symbol: a hash, the length
// and the first eight bytes. A probe that meets another name is turned away
// by these alone, and a name of at most eight bytes is matched without
// reading its symbol at all.
//
// The same function makes the keys while the program is built (the
// catalogue's index is constant data) and while it runs, so it reads bytes
// one by one in a constant evaluation and whole words otherwise; both give
// the same numbers.
struct KelNameKey
{
    uint64_t m_uiPrefix = 0; // the first min(length, 8) bytes, the first in the lowest byte, zeros after
    uint64_t m_uiHashAndLength = 0; // the hash in the low 32 bits, the length in the high ones

    constexpr uint32_t GetHash() const { return static_cast<uint32_t>(m_uiHashAndLength); }
    constexpr uint32_t GetLength() const { return static_cast<uint32_t>(m_uiHashAndLength >> 32); }
    friend constexpr bool operator==(const KelNameKey& A, const KelNameKey& B)
    {
        return A.m_uiHashAndLength == B.m_uiHashAndLength && A.m_uiPrefix == B.m_uiPrefix;
    }

    static constexpr KelNameKey Make(std::string_view Name);
    // Whether two names with equal keys are equal: their bytes past the
    // eighth.
    static constexpr bool HaveEqualTails(const char* pName, const char* pOther, size_t uiLength);

private:
    static constexpr uint64_t Load8(const char* p);
    static constexpr uint64_t Load4(const char* p);
    static constexpr uint64_t LoadShort(const char* p, size_t uiLength);
    static constexpr uint64_t m_ciMultiplier = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t Fold(uint64_t uiHash) { return uiHash ^ (uiHash >> 32); }
    // A full mix of the 64 bits (the finalizer of MurmurHash3).
    static constexpr uint64_t Finish(uint64_t uiHash)
    {
        uiHash = (uiHash ^ (uiHash >> 33)) * 0xFF51AFD7ED558CCDull;
        uiHash = (uiHash ^ (uiHash >> 33)) * 0xC4CEB9FE1A85EC53ull;
        return uiHash ^ (uiHash >> 33);
    }
};

constexpr uint64_t KelNameKey::Load8(const char* p)
{
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little)
    {
        uint64_t uiWord = 0;
        for (int i = 0; i < 8; ++i)
            uiWord |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        return uiWord;
    }
    uint64_t uiWord;
    std::memcpy(&uiWord, p, sizeof uiWord);
    return uiWord;
}

constexpr uint64_t KelNameKey::Load4(const char* p)
{
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little)
    {
        uint64_t uiWord = 0;
        for (int i = 0; i < 4; ++i)
            uiWord |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        return uiWord;
    }
    uint32_t uiWord;
    std::memcpy(&uiWord, p, sizeof uiWord);
    return uiWord;
}

// The bytes of a name shorter than eight, without reading past its end: two
// overlapping reads whose common bytes are the same.
constexpr uint64_t KelNameKey::LoadShort(const char* p, size_t uiLength)
{
    if (uiLength >= 4)
        return Load4(p) | (Load4(p + uiLength - 4) << (8 * (uiLength - 4)));
    if (uiLength == 0)
        return 0;
    const auto Byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
    return Byte(0) | Byte(uiLength / 2) | Byte(uiLength - 1);
}

constexpr KelNameKey KelNameKey::Make(std::string_view Name)
{
    const char* p = Name.data();
    const size_t uiLength = Name.size();
    KelNameKey Key;
    Key.m_uiPrefix = uiLength >= 8 ? Load8(p) : LoadShort(p, uiLength);
    // The words of the name chained, each folded in after a multiplication,
    // then mixed so that every bit of the name reaches the low bits, from
    // which the index takes its slot.
    uint64_t uiHash = Key.m_uiPrefix ^ uiLength;
    if (uiLength > 8)
    {
        size_t i = 8;
        for (; uiLength - i > 8; i += 8)
            uiHash = Fold(uiHash * m_ciMultiplier) ^ Load8(p + i);
        uiHash = Fold(uiHash * m_ciMultiplier) ^ Load8(p + uiLength - 8); // the last eight, overlapping
    }
    uiHash = Finish(uiHash);
    Key.m_uiHashAndLength = (static_cast<uint64_t>(uiLength) << 32) | static_cast<uint32_t>(uiHash);
    return Key;
}

constexpr bool KelNameKey::HaveEqualTails(const char* pName, const char* pOther, size_t uiLength)
{
    if (uiLength <= 8)
        return true;
    for (size_t i = 8; uiLength - i > 8; i += 8)
        if (Load8(pName + i) != Load8(pOther + i))
            return false;
    return Load8(pName + uiLength - 8) == Load8(pOther + uiLength - 8);
}

#endif
