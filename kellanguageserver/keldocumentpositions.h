#ifndef KELDOCUMENTPOSITIONS_H
#define KELDOCUMENTPOSITIONS_H

#include <cstdint>
#include <string_view>
#include <vector>

// How the columns of the protocol's positions are counted.
enum class KelPositionEncoding
{
    UTF16, // UTF-16 code units (the protocol's default)
    UTF8,  // bytes
};

// A place in a document as the protocol states it: a line and a column,
// both from 0.
struct KelPosition
{
    int m_iLine = 0;
    int m_iCharacter = 0;
    friend bool operator==(const KelPosition&, const KelPosition&) = default;
};

struct KelRange
{
    KelPosition m_Start;
    KelPosition m_End;
    friend bool operator==(const KelRange&, const KelRange&) = default;
};

// The lines of a document and the conversions between byte offsets and
// protocol positions. Lines end at a line feed, a carriage return followed
// by a line feed, or a carriage return alone, as the protocol has it. A
// byte that is not part of well-formed UTF-8 counts as one UTF-16 unit.
// Keeps a view of the text, which must outlive it.
class KelDocumentPositions
{
public:
    explicit KelDocumentPositions(std::string_view Text);

    int GetLineCount() const { return static_cast<int>(m_LineStarts.size()); }
    // The line holding the byte at uiOffset; the line end belongs to its
    // line, the end of the text to the last line.
    int GetLine(uint32_t uiOffset) const;
    uint32_t GetLineStart(int iLine) const;
    // Where the line's text ends: before its line end.
    uint32_t GetLineEnd(int iLine) const;

    // The position of a byte offset. An offset inside a line end is the
    // end of its line. An offset inside a UTF-8 sequence counts the whole
    // sequence when bRoundUp (the end of a range), else none of it.
    KelPosition ToPosition(uint32_t uiOffset, KelPositionEncoding eEncoding, bool bRoundUp = false) const;
    KelRange ToRange(uint32_t uiBegin, uint32_t uiEnd, KelPositionEncoding eEncoding) const;
    // The byte offset of a position; a column past the line's end is the
    // line's end, a line past the last is the end of the text, negative
    // values count as 0.
    uint32_t ToOffset(const KelPosition& Position, KelPositionEncoding eEncoding) const;
    // The length of [uiBegin, uiEnd) within one line, in the encoding's units.
    int CountUnits(uint32_t uiBegin, uint32_t uiEnd, KelPositionEncoding eEncoding) const;

private:
    std::string_view m_Text;
    std::vector<uint32_t> m_LineStarts;
    std::vector<uint32_t> m_LineEnds;
    std::vector<uint8_t> m_LineIsAscii;
};

#endif
