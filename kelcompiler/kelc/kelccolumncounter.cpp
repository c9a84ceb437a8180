/*
 * Turns a byte offset in a script into a column counted from 0. Character columns come from the
 * line index, and byte columns are the distance from the line's start. For screen columns the
 * line's text up to the offset is decoded character by character, and the widths found in two
 * range tables are added up.
 */
#include "kelccolumncounter.h"

#include "kellineindex.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int s_ciTabStop = 8;

// Both ends belong to the range. A table must be sorted and free of overlaps, because IsIn tests a
// single range of it.
struct KelcCodePointRange
{
    uint32_t m_uiFirst;
    uint32_t m_uiLast;
};

// Characters that take no column: combining marks, zero-width spaces and
// joiners, variation selectors.
constexpr KelcCodePointRange s_aZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters: two columns.
constexpr KelcCodePointRange s_aWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Finds the first range that starts after the code point and tests the one before it. For 0x0301
// that is 0x0300 to 0x036F, a hit; 0x0400 lands on the same range but lies past its end. With no
// range before it, the answer is false.
bool IsIn(const KelcCodePointRange* pBegin, const KelcCodePointRange* pEnd, uint32_t uiCodePoint)
{
    const KelcCodePointRange* p = std::upper_bound(pBegin, pEnd, uiCodePoint,
                                                   [](uint32_t uiValue, const KelcCodePointRange& Range)
                                                   { return uiValue < Range.m_uiFirst; });
    return p != pBegin && uiCodePoint <= (p - 1)->m_uiLast;
}

// The UTF-8 sequence at uiAt: its length (1 for a byte that starts none)
// and its code point (-1 then), as the line index counts characters.
size_t Decode(std::string_view Text, size_t uiAt, int64_t& riCodePoint)
{
    const unsigned char c = static_cast<unsigned char>(Text[uiAt]);
    riCodePoint = c;
    if (c < 0x80)
        return 1;
    const size_t uiLength = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    riCodePoint = -1;
    // Also covers a sequence cut off by the end of the text, so the loop below never reads past
    // it.
    if (uiLength == 1 || uiAt + uiLength > Text.size())
        return 1;
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, which leaves 3, and the
    // loop makes (3 << 6) | 0x29 = 0xE9.
    uint32_t uiValue = c & (0x7F >> uiLength);
    for (size_t i = 1; i < uiLength; ++i)
    {
        const unsigned char cNext = static_cast<unsigned char>(Text[uiAt + i]);
        // Only the lead byte is consumed, so the next call starts at the byte that broke the
        // sequence.
        if ((cNext & 0xC0) != 0x80)
            return 1;
        uiValue = (uiValue << 6) | (cNext & 0x3F);
    }
    riCodePoint = uiValue;
    return uiLength;
}
}

int KelcColumnCounter::GetCodePointWidth(uint32_t uiCodePoint)
{
    if (IsIn(std::begin(s_aZeroWidth), std::end(s_aZeroWidth), uiCodePoint))
        return 0;
    if (IsIn(std::begin(s_aWide), std::end(s_aWide), uiCodePoint))
        return 2;
    return 1;
}

int KelcColumnCounter::GetDisplayWidth(std::string_view Text)
{
    int iColumn = 0;
    for (size_t i = 0; i < Text.size();)
    {
        int64_t iCodePoint = 0;
        const size_t uiLength = Decode(Text, i, iCodePoint);
        // From column 3 a tab adds 5 and reaches 8; from column 8 it adds 8.
        if (iCodePoint == '\t')
            iColumn += s_ciTabStop - iColumn % s_ciTabStop;
        else if (iCodePoint < 0)
            ++iColumn; // a stray byte
        else
            iColumn += GetCodePointWidth(static_cast<uint32_t>(iCodePoint));
        i += uiLength;
    }
    return iColumn;
}

int KelcColumnCounter::GetColumn(const KelLineIndex& Lines, uint32_t uiOffset, KelcColumnUnit eUnit)
{
    switch (eUnit)
    {
    case KelcColumnUnit::CHAR:
        break;
    case KelcColumnUnit::BYTE:
    {
        const uint32_t uiStart = Lines.GetLineStart(Lines.GetLine(uiOffset));
        // The comparison keeps the unsigned subtraction from wrapping.
        return static_cast<int>(uiOffset > uiStart ? uiOffset - uiStart : 0);
    }
    case KelcColumnUnit::DISPLAY:
    {
        const int iLine = Lines.GetLine(uiOffset);
        const uint32_t uiStart = Lines.GetLineStart(iLine);
        const std::string_view Text = Lines.GetLineText(iLine);
        const uint32_t uiInLine = uiOffset > uiStart ? uiOffset - uiStart : 0;
        // Past the line's text (its line end): one column a byte.
        if (uiInLine > Text.size())
            return GetDisplayWidth(Text) + static_cast<int>(uiInLine - Text.size());
        // An offset inside a character cuts its sequence, and each byte before the cut then counts
        // as one stray column.
        return GetDisplayWidth(Text.substr(0, uiInLine));
    }
    }
    return Lines.GetCharacterColumn(uiOffset);
}
