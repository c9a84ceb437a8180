/*
 * Translates between byte offsets in a text and the line and column positions of the protocol. The
 * constructor records where each line starts and ends and whether it is pure ASCII, and the other
 * methods look lines up in those three parallel lists. For UTF-8 clients and ASCII lines a column
 * is a plain difference of bytes; otherwise the line is walked one sequence at a time to count
 * UTF-16 units. The lists describe the text given to the constructor, so a changed text needs a
 * new object.
 */
#include "keldocumentpositions.h"

#include "kelutf8.h"

#include <algorithm>
#include <cstring>

namespace
{
bool IsAscii(const char* pBegin, const char* pEnd)
{
    unsigned char ucAll = 0;
    // One OR over all the bytes keeps the high bit if any byte has it. An empty line counts as
    // ASCII.
    for (const char* p = pBegin; p < pEnd; ++p)
        ucAll |= static_cast<unsigned char>(*p);
    return ucAll < 0x80;
}
}

KelDocumentPositions::KelDocumentPositions(std::string_view Text) : m_Text(Text)
{
    const char* const pText = Text.data();
    const char* const pEnd = pText + Text.size();
    const char* pLine = pText;
    for (;;)
    {
        // The next line feed; a carriage return before it that does not
        // stand right before it ends a line of its own.
        const char* pFeed = static_cast<const char*>(std::memchr(pLine, '\n', static_cast<size_t>(pEnd - pLine)));
        const char* pStop = pFeed ? pFeed : pEnd;
        const char* pReturn = static_cast<const char*>(std::memchr(pLine, '\r', static_cast<size_t>(pStop - pLine)));
        // A lone carriage return ends its line before the feed is reached. "a\r\nb\rc\n" gives the
        // starts 0, 3, 5, 7 and the ends 1, 4, 6, 7.
        if (pReturn && pReturn + 1 != pFeed)
            pStop = pReturn;
        else if (!pFeed)
            break;
        // A line's end leaves out its terminator, so the "\r" of a "\r\n" is taken off as well.
        const char* pLineEnd = pStop == pFeed && pFeed > pLine && pFeed[-1] == '\r' ? pFeed - 1 : pStop;
        m_LineStarts.push_back(static_cast<uint32_t>(pLine - pText));
        m_LineEnds.push_back(static_cast<uint32_t>(pLineEnd - pText));
        m_LineIsAscii.push_back(IsAscii(pLine, pLineEnd));
        pLine = pStop + 1;
    }
    // The rest after the last terminator is a line too, even when empty. There is therefore at
    // least one line, and the first starts at 0.
    m_LineStarts.push_back(static_cast<uint32_t>(pLine - pText));
    m_LineEnds.push_back(static_cast<uint32_t>(Text.size()));
    m_LineIsAscii.push_back(IsAscii(pLine, pEnd));
}

int KelDocumentPositions::GetLine(uint32_t uiOffset) const
{
    const auto it = std::upper_bound(m_LineStarts.begin(), m_LineStarts.end(), uiOffset);
    return static_cast<int>(it - m_LineStarts.begin()) - 1;
}

uint32_t KelDocumentPositions::GetLineStart(int iLine) const
{
    if (iLine < 0)
        return 0;
    if (static_cast<size_t>(iLine) >= m_LineStarts.size())
        return static_cast<uint32_t>(m_Text.size());
    return m_LineStarts[static_cast<size_t>(iLine)];
}

uint32_t KelDocumentPositions::GetLineEnd(int iLine) const
{
    if (iLine < 0)
        return GetLineEnd(0);
    if (static_cast<size_t>(iLine) >= m_LineEnds.size())
        return static_cast<uint32_t>(m_Text.size());
    return m_LineEnds[static_cast<size_t>(iLine)];
}

int KelDocumentPositions::CountUnits(uint32_t uiBegin, uint32_t uiEnd, KelPositionEncoding eEncoding) const
{
    if (uiEnd <= uiBegin)
        return 0;
    // Only the line of uiBegin is looked at, so the stretch must not run on into another line.
    if (eEncoding == KelPositionEncoding::UTF8 || m_LineIsAscii[static_cast<size_t>(GetLine(uiBegin))])
        return static_cast<int>(uiEnd - uiBegin);
    int iUnits = 0;
    for (size_t i = uiBegin; i < uiEnd;)
    {
        size_t uiLength = 1;
        iUnits += KelUtf8::GetUtf16Units(m_Text, i, uiLength);
        i += uiLength;
    }
    return iUnits;
}

KelPosition KelDocumentPositions::ToPosition(uint32_t uiOffset, KelPositionEncoding eEncoding, bool bRoundUp) const
{
    uiOffset = std::min<uint32_t>(uiOffset, static_cast<uint32_t>(m_Text.size()));
    KelPosition Position;
    Position.m_iLine = GetLine(uiOffset);
    const size_t uiLine = static_cast<size_t>(Position.m_iLine);
    const uint32_t uiStart = m_LineStarts[uiLine];
    // An offset within the terminator is given the column of the line's end.
    const uint32_t uiEnd = std::min(uiOffset, m_LineEnds[uiLine]);
    if (eEncoding == KelPositionEncoding::UTF8 || m_LineIsAscii[uiLine])
    {
        Position.m_iCharacter = static_cast<int>(uiEnd - uiStart);
        return Position;
    }
    int iUnits = 0;
    for (size_t i = uiStart; i < uiEnd;)
    {
        size_t uiLength = 1;
        const int iSequenceUnits = KelUtf8::GetUtf16Units(m_Text, i, uiLength);
        // The offset lies inside a sequence. For a two-byte character at the line's start, offset
        // 1 gives column 0 when rounding down and column 1 when rounding up.
        if (i + uiLength > uiEnd && !bRoundUp)
            break;
        iUnits += iSequenceUnits;
        i += uiLength;
    }
    Position.m_iCharacter = iUnits;
    return Position;
}

KelRange KelDocumentPositions::ToRange(uint32_t uiBegin, uint32_t uiEnd, KelPositionEncoding eEncoding) const
{
    // Rounding outwards makes the range cover whole characters. An end before the begin is raised
    // to it.
    return {ToPosition(uiBegin, eEncoding, false), ToPosition(std::max(uiBegin, uiEnd), eEncoding, true)};
}

uint32_t KelDocumentPositions::ToOffset(const KelPosition& Position, KelPositionEncoding eEncoding) const
{
    if (Position.m_iLine < 0)
        return 0;
    if (static_cast<size_t>(Position.m_iLine) >= m_LineStarts.size())
        return static_cast<uint32_t>(m_Text.size());
    const size_t uiLine = static_cast<size_t>(Position.m_iLine);
    const uint32_t uiStart = m_LineStarts[uiLine];
    const uint32_t uiEnd = m_LineEnds[uiLine];
    const uint32_t uiColumn = static_cast<uint32_t>(std::max(Position.m_iCharacter, 0));
    // The column is limited to the line's length before it is added, so a huge column gives the
    // line's end and cannot overflow.
    if (eEncoding == KelPositionEncoding::UTF8 || m_LineIsAscii[uiLine])
        return std::min(uiStart + std::min(uiColumn, uiEnd - uiStart), uiEnd);
    uint32_t uiUnits = 0;
    size_t i = uiStart;
    // A column in the middle of a surrogate pair moves past it: for a four-byte character of two
    // units at the line's start, columns 1 and 2 both give offset 4.
    while (i < uiEnd && uiUnits < uiColumn)
    {
        size_t uiLength = 1;
        uiUnits += static_cast<uint32_t>(KelUtf8::GetUtf16Units(m_Text, i, uiLength));
        i += uiLength;
    }
    return static_cast<uint32_t>(std::min<size_t>(i, uiEnd));
}
