#ifndef KELLINEINDEX_H
#define KELLINEINDEX_H

#include <cstdint>
#include <string_view>
#include <vector>

// Where the lines of a text start, and conversions between byte offsets and
// the columns editors count: UTF-16 code units (the language server
// protocol's default) and characters (what a person counts). Invalid UTF-8
// counts one unit per byte. Lines end at a line feed and count from 0 here,
// as editors send them; columns count from 0.
class KelLineIndex
{
public:
    explicit KelLineIndex(std::string_view Text);

    int GetLineCount() const { return static_cast<int>(m_LineStarts.size()); }
    // The line that holds the byte at uiOffset (the last line for the end).
    int GetLine(uint32_t uiOffset) const;
    uint32_t GetLineStart(int iLine) const;
    // The line's bytes without its line feed (nor a carriage return before it).
    std::string_view GetLineText(int iLine) const;

    // A byte offset as a column of its line, in UTF-16 code units or characters.
    int GetUtf16Column(uint32_t uiOffset) const;
    int GetCharacterColumn(uint32_t uiOffset) const;
    // The byte offset of a UTF-16 column of a line; past the end of the line:
    // the end of the line; past the last line: the end of the text.
    uint32_t GetOffsetOfUtf16(int iLine, int iUtf16Column) const;

private:
    std::string_view m_Text;
    std::vector<uint32_t> m_LineStarts;
};

#endif
