#ifndef KELNAMEKEY_H
#define KELNAMEKEY_H

#include <bit>
#include <cstddef>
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
    // The same key for a name inside a text that has uiBytesBefore bytes in
    // front of it: a short name's bytes are then read in one word, the one
    // that ends where the name ends.
    static KelNameKey MakeInText(std::string_view Name, size_t uiBytesBefore);
    // Whether two names with equal keys are equal: their bytes past the
    // eighth.
    static constexpr bool HaveEqualTails(const char* pName, const char* pOther, size_t uiLength);

private:
    template <size_t N>
    static constexpr uint64_t Load(const char* p);
    static constexpr uint64_t LoadShort(const char* p, size_t uiLength);
    static constexpr uint64_t m_ciMultiplier = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t m_ciSeed = 0xA0761D6478BD642Full;
    static constexpr KelNameKey MakeShort(uint64_t uiPrefix, size_t uiLength);
    static constexpr uint64_t Fold(uint64_t uiHash) { return uiHash ^ (uiHash >> 32); }
    // The full product of two words, its halves folded together: every bit
    // of either reaches the low bits, from which the index takes its slot,
    // by one multiplication (most names are a single word).
    static constexpr uint64_t Mix(uint64_t uiA, uint64_t uiB)
    {
#if defined(__SIZEOF_INT128__)
        __extension__ using KelWide = unsigned __int128;
        const KelWide uiProduct = static_cast<KelWide>(uiA) * uiB;
        return static_cast<uint64_t>(uiProduct) ^ static_cast<uint64_t>(uiProduct >> 64);
#else
        // Without a 128-bit type (32-bit targets): the same product from
        // four 32-bit ones.
        const uint64_t uiALow = uiA & 0xFFFFFFFFu, uiAHigh = uiA >> 32;
        const uint64_t uiBLow = uiB & 0xFFFFFFFFu, uiBHigh = uiB >> 32;
        const uint64_t uiLowLow = uiALow * uiBLow;
        const uint64_t uiHighLow = uiAHigh * uiBLow;
        const uint64_t uiLowHigh = uiALow * uiBHigh;
        const uint64_t uiMiddle = (uiLowLow >> 32) + (uiHighLow & 0xFFFFFFFFu) + (uiLowHigh & 0xFFFFFFFFu);
        const uint64_t uiLow = (uiMiddle << 32) | (uiLowLow & 0xFFFFFFFFu);
        const uint64_t uiHigh = uiAHigh * uiBHigh + (uiHighLow >> 32) + (uiLowHigh >> 32) + (uiMiddle >> 32);
        return uiLow ^ uiHigh;
#endif
    }
};

// The first N bytes at p as a number, the first in the lowest byte.
template <size_t N>
constexpr uint64_t KelNameKey::Load(const char* p)
{
    static_assert(N == 4 || N == 8);
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little)
    {
        uint64_t uiWord = 0;
        for (size_t i = 0; i < N; ++i)
            uiWord |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        return uiWord;
    }
    std::conditional_t<N == 8, uint64_t, uint32_t> uiWord;
    std::memcpy(&uiWord, p, sizeof uiWord);
    return uiWord;
}

// The bytes of a name shorter than eight, without reading past its end: two
// overlapping reads whose common bytes are the same.
constexpr uint64_t KelNameKey::LoadShort(const char* p, size_t uiLength)
{
    if (uiLength >= 4)
        return Load<4>(p) | (Load<4>(p + uiLength - 4) << (8 * (uiLength - 4)));
    if (uiLength == 0)
        return 0;
    const auto Byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
    return Byte(0) | Byte(uiLength / 2) | Byte(uiLength - 1);
}

// The key of a name of at most eight bytes, from its bytes.
constexpr KelNameKey KelNameKey::MakeShort(uint64_t uiPrefix, size_t uiLength)
{
    KelNameKey Key;
    Key.m_uiPrefix = uiPrefix;
    const uint64_t uiHash = Mix(uiPrefix ^ m_ciSeed, m_ciMultiplier);
    Key.m_uiHashAndLength = (static_cast<uint64_t>(uiLength) << 32) | static_cast<uint32_t>(uiHash);
    return Key;
}

constexpr KelNameKey KelNameKey::Make(std::string_view Name)
{
    const char* p = Name.data();
    const size_t uiLength = Name.size();
    if (uiLength <= 8)
        return MakeShort(uiLength == 8 ? Load<8>(p) : LoadShort(p, uiLength), uiLength);
    // The words of a longer name chained, each folded in after a
    // multiplication (the length first), then mixed like a short name.
    KelNameKey Key;
    Key.m_uiPrefix = Load<8>(p);
    uint64_t uiHash = Key.m_uiPrefix ^ uiLength;
    for (size_t i = 8; uiLength - i > 8; i += 8)
        uiHash = Fold(uiHash * m_ciMultiplier) ^ Load<8>(p + i);
    uiHash = Fold(uiHash * m_ciMultiplier) ^ Load<8>(p + uiLength - 8); // the last eight, overlapping
    uiHash = Mix(uiHash ^ m_ciSeed, m_ciMultiplier);
    Key.m_uiHashAndLength = (static_cast<uint64_t>(uiLength) << 32) | static_cast<uint32_t>(uiHash);
    return Key;
}

inline KelNameKey KelNameKey::MakeInText(std::string_view Name, size_t uiBytesBefore)
{
    const size_t uiLength = Name.size();
    if (uiLength - 1 >= 8 || uiLength + uiBytesBefore < 8)
        return Make(Name);
    // The name's bytes are the highest of the word; the ones before it are
    // shifted out.
    return MakeShort(Load<8>(Name.data() + uiLength - 8) >> (8 * (8 - uiLength)), uiLength);
}

constexpr bool KelNameKey::HaveEqualTails(const char* pName, const char* pOther, size_t uiLength)
{
    if (uiLength <= 8)
        return true;
    for (size_t i = 8; uiLength - i > 8; i += 8)
        if (Load<8>(pName + i) != Load<8>(pOther + i))
            return false;
    return Load<8>(pName + uiLength - 8) == Load<8>(pOther + uiLength - 8);
}

#endif
