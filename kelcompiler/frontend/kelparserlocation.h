#ifndef KELPARSERLOCATION_H
#define KELPARSERLOCATION_H

#include "keltextspan.h"

#include <cstdint>

// The parser's place of a token or a phrase: a span of the scanned text.
// Eight bytes, so that the parser copies a place with a single move.
struct KelParserLocation
{
    uint32_t m_uiBegin;
    uint32_t m_uiEnd;

    KelParserLocation() = default;
    constexpr KelParserLocation(uint32_t uiBegin, uint32_t uiEnd) : m_uiBegin(uiBegin), m_uiEnd(uiEnd) {}
    // The generated parser initialises its lookahead's place with four
    // numbers, line and column of both ends; a span keeps the first two.
    constexpr KelParserLocation(uint32_t uiFirstLine, uint32_t uiFirstColumn, uint32_t, uint32_t)
        : m_uiBegin(uiFirstLine), m_uiEnd(uiFirstColumn)
    {
    }

    operator KelTextSpan() const { return {m_uiBegin, m_uiEnd}; }
};

#endif
