#ifndef KELMARKEDSCRIPT_H
#define KELMARKEDSCRIPT_H

#include "keldocumentpositions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A script with its cursors marked by "^", as a test writes it:
// "f = Random(fMin^, 1.0);". The marks are taken out; each cursor is the
// position (in UTF-16 units) where its mark stood.
struct KelMarkedScript
{
    std::string m_sText;
    std::vector<KelPosition> m_Cursors;

    explicit KelMarkedScript(std::string_view Marked)
    {
        std::vector<uint32_t> Offsets;
        for (char c : Marked)
        {
            if (c == '^')
                Offsets.push_back(static_cast<uint32_t>(m_sText.size()));
            else
                m_sText += c;
        }
        const KelDocumentPositions Positions(m_sText);
        for (uint32_t uiOffset : Offsets)
            m_Cursors.push_back(Positions.ToPosition(uiOffset, KelPositionEncoding::UTF16));
    }

    const KelPosition& operator[](size_t uiCursor) const { return m_Cursors.at(uiCursor); }
};

#endif
