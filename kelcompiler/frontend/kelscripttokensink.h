#ifndef KELSCRIPTTOKENSINK_H
#define KELSCRIPTTOKENSINK_H

#include "kelscripttokenkind.h"
#include "keltextspan.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

    // Room for the tokens of a script of that many bytes: a token every two
    // bytes is more than scripts have (the list grows past it if it must),
    // and room never written costs no memory.
    void Reserve(size_t uiScannedSize) { m_Tokens.reserve(uiScannedSize / 2 + 16); }
    void Add(KelScriptTokenKind eKind, uint32_t uiBegin, uint32_t uiEnd) { m_Tokens.push_back({eKind, {uiBegin, uiEnd}}); }
    // Moves the end of the newest token (a comment read piece by piece).
    void ExtendLast(uint32_t uiEnd)
    {
        if (!m_Tokens.empty())
            m_Tokens.back().m_Span.m_uiEnd = uiEnd;
    }
    std::span<const KelToken> GetTokens() const { return m_Tokens; }

private:
    std::vector<KelToken> m_Tokens;
};

#endif
