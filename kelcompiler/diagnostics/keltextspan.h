#ifndef KELTEXTSPAN_H
#define KELTEXTSPAN_H

#include <cstdint>

// A stretch of the text the scanner reads (byte offsets, the end one past
// the last byte). The compile turns spans into source ranges at its end.
struct KelTextSpan
{
    uint32_t m_uiBegin = 0;
    uint32_t m_uiEnd = 0;
};

#endif
