#ifndef KELSCRIPTTOKENSINK_H
#define KELSCRIPTTOKENSINK_H

#include "kelscripttokenkind.h"
#include "keltextspan.h"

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

    void Add(KelScriptTokenKind eKind, uint32_t uiBegin, uint32_t uiEnd) { m_Tokens.push_back({eKind, {uiBegin, uiEnd}}); }
    // Moves the end of the newest token (a comment read piece by piece).
    void ExtendLast(uint32_t uiEnd)
    {
        if (!m_Tokens.empty())
            m_Tokens.back().m_Span.m_uiEnd = uiEnd;
    }
    const std::vector<KelToken>& GetTokens() const { return m_Tokens; }

private:
    std::vector<KelToken> m_Tokens;
};

#endif
