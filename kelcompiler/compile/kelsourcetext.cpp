#include "kelsourcetext.h"

#include <algorithm>
#include <cstring>

KelSourceText::KelSourceText(std::string_view Source) : m_Source(Source)
{
    if (std::memchr(Source.data(), '\r', Source.size()))
    {
        m_Folded.reserve(Source.size());
        for (size_t i = 0; i < Source.size(); ++i)
        {
            if (Source[i] == '\r' && i + 1 < Source.size() && Source[i + 1] == '\n')
            {
                m_RemovedAt.push_back(static_cast<uint32_t>(m_Folded.size()));
                continue;
            }
            m_Folded += Source[i];
        }
        m_Scanned = m_Folded;
    }
    else
        m_Scanned = Source;
}

const std::vector<uint32_t>& KelSourceText::GetLineStarts() const
{
    // Found the first time a place is asked for: a compile without
    // diagnostics or symbols never needs them.
    if (!m_LineStarts.empty())
        return m_LineStarts;
    const std::string_view Source = m_Source;
    m_LineStarts.push_back(0);
    for (const char* p = Source.data(); (p = static_cast<const char*>(
                                             std::memchr(p, '\n', Source.size() - static_cast<size_t>(p - Source.data()))));)
    {
        ++p;
        m_LineStarts.push_back(static_cast<uint32_t>(p - Source.data()));
    }
    return m_LineStarts;
}

uint32_t KelSourceText::ToSourceOffset(uint32_t uiScanned) const
{
    // Every carriage return taken out before this place moves it one on. A
    // place right before a line feed whose carriage return was taken out is
    // the carriage return's place.
    uint32_t uiOffset = uiScanned;
    if (!m_RemovedAt.empty())
        uiOffset += static_cast<uint32_t>(std::lower_bound(m_RemovedAt.begin(), m_RemovedAt.end(), uiScanned) -
                                          m_RemovedAt.begin());
    return std::min<uint32_t>(uiOffset, static_cast<uint32_t>(m_Source.size()));
}

void KelSourceText::Locate(uint32_t uiOffset, int& riLine, int& riColumn) const
{
    // Places are mostly asked for in source order: the line of the last one
    // is kept with its bounds, then the next is tried before searching.
    if (uiOffset < m_uiLastLineStart || uiOffset >= m_uiLastLineEnd)
    {
        const std::vector<uint32_t>& LineStarts = GetLineStarts();
        size_t uiLine = m_uiLastLine + 1;
        const auto IsOnLine = [&](size_t i) {
            return LineStarts[i] <= uiOffset && (i + 1 == LineStarts.size() || uiOffset < LineStarts[i + 1]);
        };
        if (!(m_uiLastLineEnd != 0 && uiLine < LineStarts.size() && IsOnLine(uiLine)))
            uiLine = static_cast<size_t>(std::upper_bound(LineStarts.begin(), LineStarts.end(), uiOffset) -
                                         LineStarts.begin()) -
                     1;
        m_uiLastLine = uiLine;
        m_uiLastLineStart = LineStarts[uiLine];
        m_uiLastLineEnd = uiLine + 1 < LineStarts.size() ? LineStarts[uiLine + 1] : UINT32_MAX;
    }
    riLine = static_cast<int>(m_uiLastLine) + 1;
    riColumn = static_cast<int>(uiOffset - m_uiLastLineStart) + 1;
}

KelSourceRange KelSourceText::LocateRange(const KelTextSpan& Span) const
{
    KelSourceRange Range;
    Range.m_uiBegin = ToSourceOffset(Span.m_uiBegin);
    Range.m_uiEnd = std::max(Range.m_uiBegin, ToSourceOffset(Span.m_uiEnd));
    Locate(Range.m_uiBegin, Range.m_iBeginLine, Range.m_iBeginColumn);
    // Most ranges end on the line they begin on.
    if (Range.m_uiEnd < m_uiLastLineEnd)
    {
        Range.m_iEndLine = Range.m_iBeginLine;
        Range.m_iEndColumn = static_cast<int>(Range.m_uiEnd - m_uiLastLineStart) + 1;
    }
    else
        Locate(Range.m_uiEnd, Range.m_iEndLine, Range.m_iEndColumn);
    return Range;
}

KelSourceRange KelSourceText::LineStartRange(int iLine) const
{
    const std::vector<uint32_t>& LineStarts = GetLineStarts();
    const size_t uiLine = static_cast<size_t>(std::clamp(iLine, 1, static_cast<int>(LineStarts.size())));
    KelSourceRange Range;
    Range.m_uiBegin = Range.m_uiEnd = LineStarts[uiLine - 1];
    Range.m_iBeginLine = Range.m_iEndLine = static_cast<int>(uiLine);
    return Range;
}
