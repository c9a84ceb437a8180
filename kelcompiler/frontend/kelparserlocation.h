#ifndef KELPARSERLOCATION_H
#define KELPARSERLOCATION_H

#include "keltextspan.h"

#include <cstdint>

// The parser's place of a token or a phrase: a span of the scanned text.
// The generated parser initialises its lookahead's place with four numbers
// (line and column of both ends); the two spare fields take the other two.
struct KelParserLocation
{
    uint32_t m_uiBegin;
    uint32_t m_uiEnd;
    uint32_t m_uiSpareLine;
    uint32_t m_uiSpareColumn;

    operator KelTextSpan() const { return {m_uiBegin, m_uiEnd}; }
};

#endif
