/*
 * Records in one pass where each line of a text starts, then converts positions with that table. A
 * byte offset becomes a line by binary search and a column by walking the line's UTF-8 from its
 * start; the reverse walks the line until the column is reached. The text is viewed, not copied,
 * so its bytes must outlive the index.
 */
#include "kellineindex.h"

#include <algorithm>
#include <cstring>

namespace
{
// The length of the UTF-8 sequence that starts with cLead, 1 for a byte
// that starts none; and whether the bytes that follow complete it.
size_t GetSequenceLength(std::string_view Text, size_t uiAt)
{
    const unsigned char c = static_cast<unsigned char>(Text[uiAt]);
    const size_t uiLength = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text counts as one byte, which also keeps the loop
    // below in bounds.
    if (uiLength == 1 || uiAt + uiLength > Text.size())
        return 1;
    for (size_t i = 1; i < uiLength; ++i)
        if ((static_cast<unsigned char>(Text[uiAt + i]) & 0xC0) != 0x80)
            return 1;
    return uiLength;
}
}

KelLineIndex::KelLineIndex(std::string_view Text) : m_Text(Text)
{
    m_LineStarts.push_back(0);
    for (const char* p = Text.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', Text.size() - static_cast<size_t>(p - Text.data()))));)
    {
        ++p;
        m_LineStarts.push_back(static_cast<uint32_t>(p - Text.data()));
    }
}

int KelLineIndex::GetLine(uint32_t uiOffset) const
{
    return static_cast<int>(std::upper_bound(m_LineStarts.begin(), m_LineStarts.end(), uiOffset) - m_LineStarts.begin()) -
           1;
}

uint32_t KelLineIndex::GetLineStart(int iLine) const
{
    if (iLine < 0)
        return 0;
    if (static_cast<size_t>(iLine) >= m_LineStarts.size())
        return static_cast<uint32_t>(m_Text.size());
    return m_LineStarts[static_cast<size_t>(iLine)];
}

std::string_view KelLineIndex::GetLineText(int iLine) const
{
    const uint32_t uiStart = GetLineStart(iLine);
    uint32_t uiEnd = GetLineStart(iLine + 1);
    if (uiEnd > uiStart && m_Text[uiEnd - 1] == '\n')
        --uiEnd;
    if (uiEnd > uiStart && m_Text[uiEnd - 1] == '\r')
        --uiEnd;
    return m_Text.substr(uiStart, uiEnd - uiStart);
}

int KelLineIndex::GetUtf16Column(uint32_t uiOffset) const
{
    uiOffset = std::min<uint32_t>(uiOffset, static_cast<uint32_t>(m_Text.size()));
    int iColumn = 0;
    for (size_t i = GetLineStart(GetLine(uiOffset)); i < uiOffset;)
    {
        const size_t uiLength = GetSequenceLength(m_Text, i);
        iColumn += uiLength == 4 ? 2 : 1;
        i += uiLength;
    }
    return iColumn;
}

int KelLineIndex::GetCharacterColumn(uint32_t uiOffset) const
{
    uiOffset = std::min<uint32_t>(uiOffset, static_cast<uint32_t>(m_Text.size()));
    int iColumn = 0;
    for (size_t i = GetLineStart(GetLine(uiOffset)); i < uiOffset; i += GetSequenceLength(m_Text, i))
        ++iColumn;
    return iColumn;
}

uint32_t KelLineIndex::GetOffsetOfUtf16(int iLine, int iUtf16Column) const
{
    if (iLine < 0)
        return 0;
    if (static_cast<size_t>(iLine) >= m_LineStarts.size())
        return static_cast<uint32_t>(m_Text.size());
    const std::string_view Line = GetLineText(iLine);
    const uint32_t uiStart = GetLineStart(iLine);
    int iColumn = 0;
    size_t i = 0;
    // A column inside a surrogate pair lands after the whole character: column 1 of a leading
    // four-byte character gives byte 4.
    while (i < Line.size() && iColumn < iUtf16Column)
    {
        const size_t uiLength = GetSequenceLength(Line, i);
        iColumn += uiLength == 4 ? 2 : 1;
        i += uiLength;
    }
    return uiStart + static_cast<uint32_t>(i);
}
