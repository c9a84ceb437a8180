#ifndef KELSOURCERANGE_H
#define KELSOURCERANGE_H

#include <cstdint>

// A stretch of a script's source: byte offsets into the source as it was
// given to the compile (carriage returns included), the end one past the
// last byte, with the line and byte column of both ends. Lines count from 1
// (a line ends at a line feed); columns count bytes from 1.
struct KelSourceRange
{
    uint32_t m_uiBegin = 0;
    uint32_t m_uiEnd = 0;
    int m_iBeginLine = 1;
    int m_iBeginColumn = 1;
    int m_iEndLine = 1;
    int m_iEndColumn = 1;

    bool Contains(uint32_t uiOffset) const { return m_uiBegin <= uiOffset && uiOffset < m_uiEnd; }
    friend bool operator==(const KelSourceRange&, const KelSourceRange&) = default;
};

#endif
