/*
 * Turns the guide's text into examples and fault messages in one pass, run entirely by the
 * constructor. The text is cut into lines, and each complete fenced block goes to TakeBlock, which
 * starts an example or fills in the latest one. Two indices carry the state from block to block:
 * they tell whether an output or a kelc block may still attach to the last script, and other text
 * in between closes them. A broken fence ends the reading, while a fault inside TakeBlock costs
 * only that block.
 */
#include "kelguidereader.h"

#include <sstream>

#include <cstddef>

namespace
{
const std::string g_sFence = "```";

// The lines of the text without their line ends (a carriage return before a
// line feed belongs to the line end).
std::vector<std::string> SplitLines(const std::string& sText)
{
    std::vector<std::string> Lines;
    size_t uiStart = 0;
    while (uiStart < sText.size())
    {
        size_t uiEnd = sText.find('\n', uiStart);
        if (uiEnd == std::string::npos)
            uiEnd = sText.size();
        std::string sLine = sText.substr(uiStart, uiEnd - uiStart);
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        Lines.push_back(sLine);
        // For a last line without a line feed this passes the size and ends the loop; a text that
        // ends in a line feed yields no extra empty line.
        uiStart = uiEnd + 1;
    }
    return Lines;
}

std::string Trim(const std::string& sText)
{
    const size_t uiFirst = sText.find_first_not_of(" \t");
    if (uiFirst == std::string::npos)
        return "";
    const size_t uiLast = sText.find_last_not_of(" \t");
    return sText.substr(uiFirst, uiLast - uiFirst + 1);
}

bool IsBlank(const std::string& sLine)
{
    return Trim(sLine).empty();
}

std::string JoinLines(const std::vector<std::string>& Lines)
{
    std::string sText;
    for (const std::string& sLine : Lines)
        sText += sLine + "\n";
    return sText;
}

// The script with each sign for a carriage return (U+240D, shown where the
// guide means a lone one) made the carriage return itself.
std::string WithCarriageReturns(std::string sScript)
{
    static const std::string s_sSign = "\xE2\x90\x8D";
    // The search resumes one byte on, just past the carriage return that replaced the sign's three
    // bytes.
    for (size_t i = sScript.find(s_sSign); i != std::string::npos; i = sScript.find(s_sSign, i + 1))
        sScript.replace(i, s_sSign.size(), "\r");
    return sScript;
}
}

KelGuideReader::KelGuideReader(const std::string& sMarkdown)
{
    const std::vector<std::string> Lines = SplitLines(sMarkdown);
    size_t i = 0;
    while (i < Lines.size())
    {
        const std::string& sLine = Lines[i];
        // An indented fence opens nothing and counts as text; a line shorter than the fence simply
        // compares unequal.
        if (sLine.compare(0, g_sFence.size(), g_sFence) != 0)
        {
            if (!IsBlank(sLine))
            {
                m_iOpenExample = -1;
                m_iOpenForKelc = -1;
            }
            ++i;
            continue;
        }

        const int iOpening = static_cast<int>(i) + 1;
        const std::string sInfo = Trim(sLine.substr(g_sFence.size()));
        // The fourth backquote of a longer fence ends up as the first character of the info
        // string.
        if (!sInfo.empty() && sInfo[0] == '`')
        {
            AddFault(iOpening, "fences are three backquotes, no more");
            return;
        }
        std::vector<std::string> Content;
        size_t j = i + 1;
        // Only a bare fence closes the block, with blanks around it allowed, so "```output" inside
        // an unclosed block is content.
        while (j < Lines.size() && Trim(Lines[j]) != g_sFence)
            Content.push_back(Lines[j++]);
        if (j == Lines.size())
        {
            AddFault(iOpening, "the fenced block is never closed");
            return;
        }
        TakeBlock(iOpening, sInfo, Content);
        i = j + 1;
    }
}

void KelGuideReader::TakeBlock(int iLine, const std::string& sInfo, const std::vector<std::string>& Lines)
{
    // The indices are saved and then cleared, so any block, even an ignored or faulty one, ends
    // the wait for the blocks that may follow a script.
    const int iBefore = m_iOpenExample;
    const int iBeforeKelc = m_iOpenForKelc;
    m_iOpenExample = -1;
    m_iOpenForKelc = -1;

    // The info string is already trimmed, so a blank found here means that another word follows;
    // without one, substr takes the whole string.
    const size_t uiWordEnd = sInfo.find_first_of(" \t");
    const std::string sLanguage = sInfo.substr(0, uiWordEnd);
    if (sLanguage != "kel" && sLanguage != "output" && sLanguage != "kelc")
        return;
    // A kelc block may name warning options: "kelc -Wall -Wno-no-effect".
    std::vector<std::string> KelcOptions;
    if (uiWordEnd != std::string::npos && sLanguage == "kelc")
    {
        std::istringstream Words(sInfo.substr(uiWordEnd));
        for (std::string sWord; Words >> sWord;)
        {
            if (!sWord.starts_with("-W") && sWord != "-w")
            {
                AddFault(iLine, "only warning options (-W..., -w) may follow \"kelc\" in the info string");
                return;
            }
            KelcOptions.push_back(sWord);
        }
    }
    else if (uiWordEnd != std::string::npos)
    {
        AddFault(iLine, "nothing may follow \"" + sLanguage + "\" in the info string");
        return;
    }
    bool bEmpty = true;
    for (const std::string& sContent : Lines)
        bEmpty = bEmpty && IsBlank(sContent);

    if (sLanguage == "kel")
    {
        if (bEmpty)
        {
            AddFault(iLine, "the example script is empty");
            return;
        }
        KelGuideExample Example;
        Example.m_iLine = iLine;
        // The signs are replaced after the split, which would otherwise drop a carriage return at
        // a line's end.
        Example.m_sScript = WithCarriageReturns(JoinLines(Lines));
        m_Examples.push_back(Example);
        // An index stays valid when a later push_back moves the examples.
        m_iOpenExample = static_cast<int>(m_Examples.size()) - 1;
        m_iOpenForKelc = m_iOpenExample;
        return;
    }

    if (sLanguage == "kelc")
    {
        if (iBeforeKelc < 0)
        {
            AddFault(iLine, "the kelc block does not come right after a kel block or its output block");
            return;
        }
        if (bEmpty)
        {
            AddFault(iLine, "the kelc block is empty: a script that prints nothing has no kelc block");
            return;
        }
        // All checks are done by now, so a faulty kelc block leaves the example untouched. Neither
        // index is reopened, so nothing more can attach.
        m_Examples[static_cast<size_t>(iBeforeKelc)].m_bHasKelcOutput = true;
        m_Examples[static_cast<size_t>(iBeforeKelc)].m_sExpectedKelcOutput = JoinLines(Lines);
        m_Examples[static_cast<size_t>(iBeforeKelc)].m_KelcOptions = KelcOptions;
        return;
    }

    if (iBefore < 0)
    {
        AddFault(iLine, "the output block does not come right after a kel block");
        return;
    }
    if (bEmpty)
    {
        AddFault(iLine, "the output block is empty: a script that prints nothing has no output block");
        return;
    }
    m_Examples[static_cast<size_t>(iBefore)].m_sExpectedOutput = JoinLines(Lines);
    // Only a kelc block may still follow; m_iOpenExample stays -1, which makes a second output
    // block a fault.
    m_iOpenForKelc = iBefore;
}

void KelGuideReader::AddFault(int iLine, const std::string& sMessage)
{
    m_Faults.push_back("line " + std::to_string(iLine) + ": " + sMessage);
}
