/*
 * Decides the white space before each item of a script and after the last one, and gives it out as
 * text gap by gap. Token first places the comments still waiting before its token, then the token
 * itself; both steps read and set the flags that describe the item just placed, so tokens have to
 * come in source order. Finish places the comments left over and then lines up the trailing ones,
 * which is why GetGap gives the final layout only after it.
 */
#include "kelformatwriter.h"

#include <algorithm>
#include <utility>

// The items are held by reference and the source as a view, so both must outlive the writer. The
// extra gap is the one after the last item.
KelFormatWriter::KelFormatWriter(std::string_view Source, const std::vector<KelItem>& Items, std::string sLineEnd,
                                 int iIndentWidth)
    : m_Source(Source), m_Items(Items), m_sLineEnd(std::move(sLineEnd)), m_iIndentWidth(iIndentWidth),
      m_Gaps(Items.size() + 1)
{
}

int KelFormatWriter::CountNewlinesBefore(uint32_t uiItem) const
{
    // Only the bytes between two items are counted, so a line end inside a string or a block
    // comment does not show up here. CR LF counts once, by its LF.
    const uint32_t uiFrom = uiItem == 0 ? 0 : m_Items[uiItem - 1].m_uiEnd;
    const uint32_t uiTo = uiItem < m_Items.size() ? m_Items[uiItem].m_uiBegin : static_cast<uint32_t>(m_Source.size());
    return static_cast<int>(std::count(m_Source.begin() + uiFrom, m_Source.begin() + uiTo, '\n'));
}

KelFormatWriter::KelGap KelFormatWriter::LineBreak(int iIndent, bool bEmptyLine)
{
    KelGap Gap;
    Gap.m_ucLineEnds = bEmptyLine ? 2 : 1;
    Gap.m_usWidth = static_cast<uint16_t>(std::clamp(iIndent, 0, 65535));
    return Gap;
}

KelFormatWriter::KelGap KelFormatWriter::Blank()
{
    KelGap Gap;
    Gap.m_usWidth = 1;
    return Gap;
}

std::string KelFormatWriter::GetGap(size_t uiGap) const
{
    const KelGap& Gap = m_Gaps[uiGap];
    if (Gap.m_ucLineEnds == 0)
        return std::string(Gap.m_usWidth, ' ');
    std::string sGap;
    for (int i = 0; i < Gap.m_ucLineEnds; ++i)
        sGap += m_sLineEnd;
    // With line ends the width means levels, not blanks: 2 levels at an indent width of 4 give 8
    // blanks.
    sGap.append(static_cast<size_t>(Gap.m_usWidth) * static_cast<size_t>(m_iIndentWidth), ' ');
    return sGap;
}

void KelFormatWriter::AlignTrailingComments()
{
    // Where each line's code ends, in characters, before each "//" comment
    // after code; lines counted as they come out.
    struct KelMark
    {
        size_t m_uiGap;
        size_t m_uiLine;
        size_t m_uiColumn;
    };
    std::vector<KelMark> Marks;
    size_t uiLine = 0;
    size_t uiColumn = 0;
    for (size_t k = 0; k < m_Items.size(); ++k)
    {
        const KelGap& Gap = m_Gaps[k];
        if (Gap.m_ucLineEnds > 0)
        {
            uiLine += Gap.m_ucLineEnds;
            uiColumn = static_cast<size_t>(Gap.m_usWidth) * static_cast<size_t>(m_iIndentWidth);
        }
        else
        {
            // The column is noted before the gap's own blanks are added, so it is where the code
            // ends, not where the comment stands.
            if (Gap.m_bBeforeTrailingComment)
                Marks.push_back({k, uiLine, uiColumn});
            uiColumn += Gap.m_usWidth;
        }
        // A line end inside an item starts a new line at column 0. Bytes of the form 10xxxxxx
        // continue a UTF-8 character and add no column, so a two-byte "é" counts as one.
        for (const char c : m_Source.substr(m_Items[k].m_uiBegin, m_Items[k].m_uiEnd - m_Items[k].m_uiBegin))
        {
            if (c == '\n')
            {
                ++uiLine;
                uiColumn = 0;
            }
            else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++uiColumn;
        }
    }
    // Comments on consecutive lines line up one blank after the longest code.
    for (size_t uiFirst = 0; uiFirst < Marks.size();)
    {
        size_t uiEnd = uiFirst + 1;
        size_t uiWidest = Marks[uiFirst].m_uiColumn;
        while (uiEnd < Marks.size() && Marks[uiEnd].m_uiLine == Marks[uiEnd - 1].m_uiLine + 1)
            uiWidest = std::max(uiWidest, Marks[uiEnd++].m_uiColumn);
        // Code ending at columns 6 and 7 gets 7 - 6 + 1 = 2 blanks and 1 blank, so both comments
        // start at column 8.
        for (size_t i = uiFirst; i < uiEnd; ++i)
            m_Gaps[Marks[i].m_uiGap].m_usWidth =
                static_cast<uint16_t>(std::min<size_t>(uiWidest - Marks[i].m_uiColumn + 1, 65535));
        uiFirst = uiEnd;
    }
}

void KelFormatWriter::Comment(uint32_t uiItem, int iIndent)
{
    const int iNewlines = CountNewlinesBefore(uiItem);
    if (uiItem == 0)
    {
        m_bCommentStartsLine = true;
    }
    else if (iNewlines == 0 && !m_bMustBreak)
    {
        m_Gaps[uiItem] = Blank();
        m_Gaps[uiItem].m_bBeforeTrailingComment = m_Items[uiItem].m_bLineComment;
        m_bCommentStartsLine = false;
    }
    else
    {
        m_Gaps[uiItem] = LineBreak(iIndent, iNewlines >= 2 && !m_bAfterOpenBlock);
        m_bCommentStartsLine = true;
    }
    // Anything left on the line of a "//" comment would become part of it, so a break must follow.
    // After a block comment the source's own line end decides.
    m_bMustBreak = m_Items[uiItem].m_bLineComment || CountNewlinesBefore(uiItem + 1) > 0;
    m_bAfterComment = true;
    m_bAfterOpenBlock = false;
    m_uiNext = uiItem + 1;
}

void KelFormatWriter::Token(uint32_t uiItem, KelSeparation eSeparation, int iIndent, int iCommentIndent,
                            bool bOpensBlock, bool bNoEmptyLineBefore)
{
    while (m_uiNext < uiItem)
        Comment(m_uiNext, iCommentIndent);
    KelGap& rGap = m_Gaps[uiItem];
    // Only a token asked for with NEWLINE can bring an empty line. One pushed down by a comment
    // inside a statement gets a plain break, however many line ends the source has there.
    const bool bEmptyLine = eSeparation == KelSeparation::NEWLINE && !bNoEmptyLineBefore && !m_bAfterOpenBlock &&
                            CountNewlinesBefore(uiItem) >= 2;
    if (uiItem == 0)
        rGap = KelGap();
    else if (m_bMustBreak)
        rGap = LineBreak(iIndent, bEmptyLine);
    else if (eSeparation == KelSeparation::NEWLINE)
        rGap = m_bAfterComment && m_bCommentStartsLine ? Blank() : LineBreak(iIndent, bEmptyLine);
    else if (eSeparation == KelSeparation::SPACE || m_bAfterComment)
        rGap = Blank();
    else
        rGap = KelGap();
    m_bMustBreak = false;
    m_bAfterComment = false;
    m_bCommentStartsLine = false;
    m_bAfterOpenBlock = bOpensBlock;
    m_uiNext = uiItem + 1;
}

void KelFormatWriter::Finish()
{
    while (m_uiNext < m_Items.size())
        Comment(m_uiNext, 0);
    // Several line ends at the end shrink to one, a missing one is put in, and a script without
    // items gets none.
    m_Gaps.back() = m_Items.empty() ? KelGap() : LineBreak(0, false);
    AlignTrailingComments();
}
