#include "kelformatwriter.h"

#include <algorithm>
#include <utility>

KelFormatWriter::KelFormatWriter(std::string_view Source, const std::vector<KelItem>& Items, std::string sLineEnd,
                                 int iIndentWidth)
    : m_Source(Source), m_Items(Items), m_sLineEnd(std::move(sLineEnd)), m_iIndentWidth(iIndentWidth),
      m_Gaps(Items.size() + 1)
{
}

int KelFormatWriter::CountNewlinesBefore(uint32_t uiItem) const
{
    const uint32_t uiFrom = uiItem == 0 ? 0 : m_Items[uiItem - 1].m_uiEnd;
    const uint32_t uiTo = uiItem < m_Items.size() ? m_Items[uiItem].m_uiBegin : static_cast<uint32_t>(m_Source.size());
    return static_cast<int>(std::count(m_Source.begin() + uiFrom, m_Source.begin() + uiTo, '\n'));
}

std::string KelFormatWriter::LineBreak(int iIndent, bool bEmptyLine) const
{
    std::string sBreak = m_sLineEnd;
    if (bEmptyLine)
        sBreak += m_sLineEnd;
    sBreak.append(static_cast<size_t>(std::max(iIndent, 0) * m_iIndentWidth), ' ');
    return sBreak;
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
        m_Gaps[uiItem] = " ";
        m_bCommentStartsLine = false;
    }
    else
    {
        m_Gaps[uiItem] = LineBreak(iIndent, iNewlines >= 2 && !m_bAfterOpenBlock);
        m_bCommentStartsLine = true;
    }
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
    std::string& rsGap = m_Gaps[uiItem];
    const bool bEmptyLine = eSeparation == KelSeparation::NEWLINE && !bNoEmptyLineBefore && !m_bAfterOpenBlock &&
                            CountNewlinesBefore(uiItem) >= 2;
    if (uiItem == 0)
        rsGap.clear();
    else if (m_bMustBreak)
        rsGap = LineBreak(iIndent, bEmptyLine);
    else if (eSeparation == KelSeparation::NEWLINE)
        rsGap = m_bAfterComment && m_bCommentStartsLine ? " " : LineBreak(iIndent, bEmptyLine);
    else if (eSeparation == KelSeparation::SPACE || m_bAfterComment)
        rsGap = " ";
    else
        rsGap.clear();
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
    m_Gaps.back() = m_Items.empty() ? std::string() : m_sLineEnd;
}
