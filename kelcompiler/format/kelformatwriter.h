#ifndef KELFORMATWRITER_H
#define KELFORMATWRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lays out the items of a script (its code tokens and its comments, each
// kept as it is) by writing the white space between them. The layout asks
// for each code token in order and says how it should follow the one before;
// the writer puts the comments before it where they stood: a comment on the
// line of the item before stays on that line, a comment on a line of its own
// gets a line of its own, indented, and a line comment always ends its line.
// One empty line in the source between two lines is kept as one empty line,
// except right after a "{", before a "}" and at the start of the script.
// The "//" comments after code on consecutive lines are lined up, one blank
// after the longest line's code.
class KelFormatWriter
{
public:
    struct KelItem
    {
        uint32_t m_uiBegin = 0;
        uint32_t m_uiEnd = 0;
        bool m_bComment = false;
        bool m_bLineComment = false;
        uint8_t m_ucKind = 0; // the KelScriptTokenKind the compile gave it
    };

    enum class KelSeparation
    {
        GLUE,    // right after the item before
        SPACE,   // one blank after it
        NEWLINE, // at the start of a line
    };

    // Items in source order; sLineEnd is what ends each line.
    KelFormatWriter(std::string_view Source, const std::vector<KelItem>& Items, std::string sLineEnd,
                    int iIndentWidth);

    // The next code token, at item uiItem. iIndent is its indent when it
    // starts a line, iCommentIndent that of comments on lines of their own
    // before it. bOpensBlock: the token is a "{"; bNoEmptyLineBefore: never
    // an empty line before it (a "}").
    void Token(uint32_t uiItem, KelSeparation eSeparation, int iIndent, int iCommentIndent, bool bOpensBlock = false,
               bool bNoEmptyLineBefore = false);
    // The comments after the last token, the end of the last line, and the
    // comments after code lined up.
    void Finish();
    // Whether the source has a line end between the item before uiItem and it.
    bool BreaksBefore(uint32_t uiItem) const { return CountNewlinesBefore(uiItem) > 0; }

    // The white space before item uiGap (uiGap == the number of items: after
    // the last one).
    std::string GetGap(size_t uiGap) const;

private:
    // A gap as the writer decides it: blanks, or one or two line ends and
    // an indent.
    struct KelGap
    {
        uint8_t m_ucLineEnds = 0;
        bool m_bBeforeTrailingComment = false; // blanks before a "//" comment after code
        uint16_t m_usWidth = 0; // blanks; with line ends, levels of indent
    };

    void Comment(uint32_t uiItem, int iIndent);
    int CountNewlinesBefore(uint32_t uiItem) const;
    static KelGap LineBreak(int iIndent, bool bEmptyLine);
    static KelGap Blank();
    void AlignTrailingComments();

    std::string_view m_Source;
    const std::vector<KelItem>& m_Items;
    std::string m_sLineEnd;
    int m_iIndentWidth;
    std::vector<KelGap> m_Gaps; // one more than there are items
    uint32_t m_uiNext = 0;           // the next item to place
    bool m_bMustBreak = false;       // the item before ends its line
    bool m_bCommentStartsLine = false; // the item before is a comment that began its line
    bool m_bAfterComment = false;    // the item before is a comment
    bool m_bAfterOpenBlock = false;  // the item before is a "{"
};

#endif
