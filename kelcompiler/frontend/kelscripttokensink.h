#ifndef KELSCRIPTTOKENSINK_H
#define KELSCRIPTTOKENSINK_H

#include "kelscripttokenkind.h"
#include "keltextspan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The tokens the scanner reads, with their places in the scanned text, for
// a compile that collects the script's symbols.
class KelScriptTokenSink
{
public:
    struct KelToken
    {
        KelScriptTokenKind m_eKind;
        KelTextSpan m_Span;
    };

    KelScriptTokenSink() = default;
    KelScriptTokenSink(const KelScriptTokenSink&) = delete;
    KelScriptTokenSink& operator=(const KelScriptTokenSink&) = delete;
    ~KelScriptTokenSink() { Release(); }

    // Room for the tokens of a script of that many bytes: a token every two
    // bytes is more than scripts have (the list grows past it if it must),
    // and room never written costs no memory.
    void Reserve(size_t uiScannedSize)
    {
        if (uiScannedSize / 2 + 16 > m_uiCapacity)
            MoveTo(uiScannedSize / 2 + 16);
    }
    // The scanner adds one for every token: a store, with the growth out of
    // the way.
    void Add(KelScriptTokenKind eKind, uint32_t uiBegin, uint32_t uiEnd)
    {
        if (m_uiSize == m_uiCapacity) [[unlikely]]
            Grow();
        std::construct_at(m_pTokens + m_uiSize, KelToken{eKind, {uiBegin, uiEnd}});
        ++m_uiSize;
    }
    // Moves the end of the newest token (a comment read piece by piece).
    void ExtendLast(uint32_t uiEnd)
    {
        if (m_uiSize != 0)
            m_pTokens[m_uiSize - 1].m_Span.m_uiEnd = uiEnd;
    }
    std::span<const KelToken> GetTokens() const { return {m_pTokens, m_uiSize}; }

private:
    [[gnu::noinline]] void Grow() { MoveTo(m_uiCapacity < 64 ? 64 : 2 * m_uiCapacity); }
    // The tokens into a block of that many (never fewer than there are); the
    // block is not filled first, so pages the list never reaches stay untouched.
    void MoveTo(size_t uiCapacity)
    {
        KelToken* pTokens = std::allocator<KelToken>().allocate(uiCapacity);
        std::uninitialized_copy_n(m_pTokens, m_uiSize, pTokens);
        Release();
        m_pTokens = pTokens;
        m_uiCapacity = uiCapacity;
    }
    void Release()
    {
        if (m_pTokens)
            std::allocator<KelToken>().deallocate(m_pTokens, m_uiCapacity);
        m_pTokens = nullptr;
    }

    KelToken* m_pTokens = nullptr;
    size_t m_uiSize = 0;
    size_t m_uiCapacity = 0;
};

#endif
