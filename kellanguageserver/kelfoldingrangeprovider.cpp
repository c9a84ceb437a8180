/*
 * Finds the folds in one pass over the script's tokens. Open braces wait on a stack for their
 * closing ones, while a separate run of line comments grows until another token or a gap ends it.
 * The folds are gathered as they are completed, then sorted by start line and turned into JSON.
 */
#include "kelfoldingrangeprovider.h"

#include "keldocument.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

using nlohmann::json;

namespace
{
struct KelFold
{
    int m_iStartLine;
    int m_iEndLine;
    bool m_bComment;
};
}

json KelFoldingRangeProvider::Ranges(const KelDocument& Document)
{
    const KelDocumentPositions& Positions = Document.GetPositions();
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    std::vector<KelFold> Folds;
    std::vector<int> OpenBlocks; // the lines of the "{" not closed yet
    // The run of line comments that each stand alone on their line.
    int iRunStart = -1;
    int iRunEnd = -1;
    int iLastTokenLine = -1; // the line the token before ends on
    // A run of a single line adds no fold. Calling this with no run open is harmless.
    const auto EndRun = [&]() {
        if (iRunStart >= 0 && iRunEnd > iRunStart)
            Folds.push_back({iRunStart, iRunEnd, true});
        iRunStart = iRunEnd = -1;
    };
    for (const KelScriptToken& Token : Tokens)
    {
        const int iLine = Positions.GetLine(Token.m_Range.m_uiBegin);
        // The end is exclusive, so the last byte is one before it; an empty token has no last byte
        // to step back to.
        const int iEndLine = Positions.GetLine(Token.m_Range.m_uiEnd > Token.m_Range.m_uiBegin ? Token.m_Range.m_uiEnd - 1
                                                                                               : Token.m_Range.m_uiEnd);
        const bool bStartsLine = iLine != iLastTokenLine;
        iLastTokenLine = iEndLine;
        if (Token.m_eKind == KelScriptTokenKind::COMMENT)
        {
            const std::string_view Text = Document.GetText(Token.m_Range);
            if (!Text.starts_with("//"))
            {
                EndRun();
                if (iEndLine > iLine)
                    Folds.push_back({iLine, iEndLine, true});
                continue;
            }
            if (bStartsLine && iRunStart >= 0 && iLine == iRunEnd + 1)
                iRunEnd = iLine;
            else
            {
                EndRun();
                // A line comment behind code ends the run before it and starts none.
                if (bStartsLine)
                    iRunStart = iRunEnd = iLine;
            }
            continue;
        }
        EndRun();
        if (Token.m_eKind != KelScriptTokenKind::OPERATOR)
            continue;
        const std::string_view Text = Document.GetText(Token.m_Range);
        if (Text == "{")
            OpenBlocks.push_back(iLine);
        else if (Text == "}" && !OpenBlocks.empty())
        {
            const int iStart = OpenBlocks.back();
            OpenBlocks.pop_back();
            const int iEnd = bStartsLine ? iLine - 1 : iLine;
            if (iEnd > iStart)
                Folds.push_back({iStart, iEnd, false});
        }
    }
    EndRun();
    // Blocks are added when they close, inner ones before outer ones, hence the sort.
    std::stable_sort(Folds.begin(), Folds.end(),
                     [](const KelFold& a, const KelFold& b) { return a.m_iStartLine < b.m_iStartLine; });
    json Result = json::array();
    for (const KelFold& Fold : Folds)
    {
        json Range = {{"startLine", Fold.m_iStartLine}, {"endLine", Fold.m_iEndLine}};
        if (Fold.m_bComment)
            Range["kind"] = "comment";
        Result.push_back(std::move(Range));
    }
    return Result;
}
