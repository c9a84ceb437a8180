#ifndef KELSOURCETEXT_H
#define KELSOURCETEXT_H

#include "kelsourcerange.h"
#include "keltextspan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A script's source as given, and the text the scanner reads: the same
// bytes with every carriage return that stands before a line feed taken
// out, as text mode reads a file. Turns places in the scanned text back into
// ranges of the source.
class KelSourceText
{
public:
    explicit KelSourceText(std::string_view Source);

    std::string_view GetScanned() const { return m_Scanned; }
    // Whether a NUL follows the scanned text (it does when the text is this
    // object's own, or the source's when bSourceEndsWithNul).
    bool ScannedEndsWithNul(bool bSourceEndsWithNul) const
    {
        return m_Scanned.data() != m_Source.data() || bSourceEndsWithNul;
    }
    // The source offset of a scanned-text offset.
    uint32_t ToSourceOffset(uint32_t uiScanned) const;
    KelSourceRange ToRange(const KelTextSpan& Span) const
    {
        // The symbols' ranges are asked for in source order: the line of the
        // one before is kept with its bounds and moved on line by line, and
        // a span on it of a text without carriage returns is its range as it
        // stands. The rest is searched for.
        const uint32_t uiBegin = Span.m_uiBegin;
        const uint32_t uiEnd = Span.m_uiEnd;
        if (m_RemovedAt.empty() && m_uiLastLineEnd != 0 && m_uiLastLineStart <= uiBegin && uiBegin <= uiEnd &&
            uiEnd <= m_Source.size()) [[likely]]
        {
            while (uiBegin >= m_uiLastLineEnd)
                StepToNextLine();
            const uint32_t uiLineStart = m_uiLastLineStart;
            if (uiEnd < m_uiLastLineEnd)
            {
                const int iLine = static_cast<int>(m_uiLastLine) + 1;
                return {uiBegin,
                        uiEnd,
                        iLine,
                        static_cast<int>(uiBegin - uiLineStart) + 1,
                        iLine,
                        static_cast<int>(uiEnd - uiLineStart) + 1};
            }
        }
        return LocateRange(Span);
    }
    // The empty range at the start of a line (from 1) of the source.
    KelSourceRange LineStartRange(int iLine) const;

private:
    KelSourceRange LocateRange(const KelTextSpan& Span) const;
    // Makes the line after the last place's line the last place's line (the
    // line starts are known: a place has been found).
    void StepToNextLine() const
    {
        ++m_uiLastLine;
        m_uiLastLineStart = m_uiLastLineEnd;
        m_uiLastLineEnd = m_uiLastLine + 1 < m_LineStarts.size() ? m_LineStarts[m_uiLastLine + 1] : UINT32_MAX;
    }
    void Locate(uint32_t uiOffset, int& riLine, int& riColumn) const;
    const std::vector<uint32_t>& GetLineStarts() const;

    std::string_view m_Source;
    std::string m_Folded;        // the scanned text when it differs from the source
    std::string_view m_Scanned;
    std::vector<uint32_t> m_RemovedAt; // scanned offsets before which a carriage return was taken out
    mutable std::vector<uint32_t> m_LineStarts; // source offsets, once a place is asked for
    mutable size_t m_uiLastLine = 0;    // where the last place was found
    mutable uint32_t m_uiLastLineStart = 0; // and the bounds of that line (end 0: none found yet)
    mutable uint32_t m_uiLastLineEnd = 0;
};

#endif
