/*
 * Indexes the rows of two function tables and renders each row as signature label, plain or
 * Markdown help text, or editor snippet. The constructor gathers row pointers and maps names to
 * positions; Find turns a name into such a position, and the rendering methods take it as iIndex.
 * GetDocumentation assembles the signature, description, parameter and return texts, with
 * ConvertText turning the tables' HTML-like markup into the wanted format. Nothing changes after
 * construction in the methods here, so they can be called in any order.
 */
#include "kelbuiltincatalogue.h"

#include "kelcataloguerow.h"
#include "kelscriptwords.h"

namespace
{
// ASCII letters and digits count, the underscore does not. Bytes of multi-byte characters are not
// word characters either.
bool IsWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of a "<br>", "<br/>", "<br />", "<p>" or "</p>" tag (any case)
// at uiAt, 0 when none stands there; rbParagraph tells which.
size_t MatchTag(std::string_view Text, size_t uiAt, bool& rbParagraph, bool& rbClosing)
{
    // Entries must be lower case, because only the character from Text is lowered before the
    // comparison.
    static constexpr std::string_view s_Tags[] = {"<br>", "<br/>", "<br />", "<p>", "</p>"};
    for (std::string_view Tag : s_Tags)
    {
        // uiAt must not exceed Text.size(), or this unsigned subtraction wraps round and the loop
        // below reads past the end.
        if (Text.size() - uiAt < Tag.size())
            continue;
        bool bSame = true;
        for (size_t i = 0; i < Tag.size() && bSame; ++i)
            bSame = ToLower(Text[uiAt + i]) == Tag[i];
        if (!bSame)
            continue;
        // Index 1 finds the 'p' of "<p>", index 2 that of "</p>". Both flags are written only on a
        // match, so the caller sets them to false first.
        rbParagraph = Tag[1] == 'p' || Tag[2] == 'p';
        rbClosing = Tag[1] == '/';
        return Tag.size();
    }
    return 0;
}

// Takes the whole text and a position rather than one character, because the underscore case looks
// at both neighbours. In "a__b" each underscore has the other as a neighbour, so both are escaped.
void AppendMarkdownEscaped(std::string& sOut, std::string_view Text, size_t i)
{
    const char c = Text[i];
    switch (c)
    {
    case '\\':
    case '`':
    case '*':
    case '<':
    case '>':
    case '[':
    case ']':
    case '#':
        sOut += '\\';
        break;
    case '_':
        // An underscore inside a word (D_Print) never starts emphasis.
        if (!(i > 0 && IsWordCharacter(Text[i - 1]) && i + 1 < Text.size() && IsWordCharacter(Text[i + 1])))
            sOut += '\\';
        break;
    default:
        break;
    }
    sOut += c;
}

// Placeholder text of a snippet: "$", "}" and "\" are escaped.
void AppendSnippetText(std::string& sOut, std::string_view Text)
{
    for (char c : Text)
    {
        // An unescaped '}' would end the placeholder early, and a '$' could start a new one.
        if (c == '$' || c == '}' || c == '\\')
            sOut += '\\';
        sOut += c;
    }
}

bool IsEmpty(const char* pText)
{
    return !pText || !*pText;
}
}

const KelBuiltinCatalogue& KelBuiltinCatalogue::Get()
{
    // Built on the first call, once even if several threads arrive together, and shared by all
    // callers afterwards.
    static const KelBuiltinCatalogue s_Catalogue;
    return s_Catalogue;
}

KelBuiltinCatalogue::KelBuiltinCatalogue()
{
    // The AI rows go in first, so they win when both tables hold the same name. Only addresses are
    // kept, so the rows must outlive the catalogue.
    for (const auto Rows : {GetAIFunctionRows(), GetDriverFunctionRows()})
        for (const KelCatalogueRow& Row : Rows)
            m_Rows.push_back(&Row);
    // The first row of a name is the one a script calls.
    for (size_t i = 0; i < m_Rows.size(); ++i)
        m_ByName.try_emplace(std::string_view(m_Rows[i]->m_pName), static_cast<int>(i));
}

int KelBuiltinCatalogue::Find(std::string_view Name) const
{
    // -1 means the name is unknown; check for it before passing the result on as iIndex.
    const auto it = m_ByName.find(Name);
    return it == m_ByName.end() ? -1 : it->second;
}

KelBuiltinCatalogue::KelSignature KelBuiltinCatalogue::GetSignature(int iIndex) const
{
    const KelCatalogueRow& Row = GetRow(iIndex);
    KelSignature Signature;
    std::string& sLabel = Signature.m_sLabel;
    sLabel += KelScriptWords::GetTypeName(Row.m_iReturnType);
    sLabel += ' ';
    sLabel += Row.m_pName;
    sLabel += '(';
    for (int i = 0; i < Row.m_iNumberOfArguments; ++i)
    {
        if (i > 0)
            sLabel += ", ";
        // Each parameter is recorded as a begin and an end offset into the label, the end being
        // one past its last character. In "int F(any, ...)" the pairs are 6 to 9 and 11 to 14; the
        // separator belongs to neither.
        const int iBegin = static_cast<int>(sLabel.size());
        // The declared count may be larger than the argument array, so positions beyond the array
        // are shown as "any", just like unnamed arguments.
        const KelCatalogueArgument* pArgument = i < g_ciMaxCatalogueArguments ? &Row.m_Arguments[i] : nullptr;
        if (pArgument && pArgument->m_pName)
        {
            sLabel += KelScriptWords::GetTypeName(pArgument->m_iType);
            sLabel += ' ';
            sLabel += pArgument->m_pName;
        }
        else
            sLabel += "any";
        Signature.m_Parameters.emplace_back(iBegin, static_cast<int>(sLabel.size()));
    }
    if (Row.m_bVariableNumberOfArguments)
    {
        if (Row.m_iNumberOfArguments > 0)
            sLabel += ", ";
        const int iBegin = static_cast<int>(sLabel.size());
        sLabel += "...";
        Signature.m_Parameters.emplace_back(iBegin, static_cast<int>(sLabel.size()));
    }
    sLabel += ')';
    return Signature;
}

std::string KelBuiltinCatalogue::ConvertText(std::string_view Text, bool bMarkdown)
{
    std::string sOut;
    sOut.reserve(Text.size() + 16);
    for (size_t i = 0; i < Text.size();)
    {
        bool bParagraph = false;
        bool bClosing = false;
        if (const size_t uiTag = MatchTag(Text, i, bParagraph, bClosing))
        {
            // Step over the tag before either continue, otherwise the loop would match it again
            // forever.
            i += uiTag;
            if (bClosing)
                continue;
            // Spaces on both sides of a break are dropped, and a break at the very start adds
            // nothing. Plain "One. <br> Two" becomes "One.", a newline and "Two";
            // "<p>A</p><p>B</p>" becomes "A", an empty line and "B".
            while (!sOut.empty() && sOut.back() == ' ')
                sOut.pop_back();
            // Markdown breaks a line only at an empty line.
            if (!sOut.empty())
                sOut += bMarkdown || bParagraph ? "\n\n" : "\n";
            while (i < Text.size() && Text[i] == ' ')
                ++i;
            continue;
        }
        if (bMarkdown)
            AppendMarkdownEscaped(sOut, Text, i);
        else
            sOut += Text[i];
        ++i;
    }
    return sOut;
}

std::string KelBuiltinCatalogue::GetDescription(int iIndex, bool bMarkdown) const
{
    const KelCatalogueRow& Row = GetRow(iIndex);
    return IsEmpty(Row.m_pDescription) ? std::string() : ConvertText(Row.m_pDescription, bMarkdown);
}

std::string KelBuiltinCatalogue::GetParameterDescription(int iIndex, int iParameter, bool bMarkdown) const
{
    const KelCatalogueRow& Row = GetRow(iIndex);
    // The position just after the declared arguments stands for the "..." entry of GetSignature.
    // With two arguments and a variable tail, 0 and 1 give their own text, 2 gives the general
    // sentence and 3 gives an empty string.
    if (iParameter < 0 || iParameter >= Row.m_iNumberOfArguments || iParameter >= g_ciMaxCatalogueArguments)
        return Row.m_bVariableNumberOfArguments && iParameter == Row.m_iNumberOfArguments
                   ? std::string("Any number of further arguments of any types.")
                   : std::string();
    const char* pDescription = Row.m_Arguments[iParameter].m_pDescription;
    return IsEmpty(pDescription) ? std::string() : ConvertText(pDescription, bMarkdown);
}

std::string KelBuiltinCatalogue::GetDocumentation(int iIndex, bool bMarkdown) const
{
    const KelCatalogueRow& Row = GetRow(iIndex);
    std::string sOut;
    // The label needs no escaping here, since Markdown shows the contents of a code fence
    // literally.
    if (bMarkdown)
        sOut += "```kel\n" + GetSignature(iIndex).m_sLabel + "\n```\n";
    else
        sOut += GetSignature(iIndex).m_sLabel + "\n";
    const std::string sDescription = GetDescription(iIndex, bMarkdown);
    if (!sDescription.empty())
        sOut += "\n" + sDescription + "\n";

    // The variable tail counts as one more entry, so two declared arguments plus a tail list
    // three, the last named "...".
    const int iShown = Row.m_iNumberOfArguments + (Row.m_bVariableNumberOfArguments ? 1 : 0);
    if (iShown > 0)
        sOut += bMarkdown ? "\n**Parameters**\n\n" : "\nParameters:\n";
    for (int i = 0; i < iShown; ++i)
    {
        const KelCatalogueArgument* pArgument =
            i < Row.m_iNumberOfArguments && i < g_ciMaxCatalogueArguments ? &Row.m_Arguments[i] : nullptr;
        std::string sName = i >= Row.m_iNumberOfArguments ? "..."
                            : pArgument && pArgument->m_pName ? pArgument->m_pName
                                                              : "(no name)";
        std::string sType(pArgument && pArgument->m_pName ? KelScriptWords::GetTypeName(pArgument->m_iType) : "any");
        const std::string sParameter = GetParameterDescription(iIndex, i, bMarkdown);
        if (bMarkdown)
            sOut += "- `" + sName + "` (" + sType + ")" + (sParameter.empty() ? "" : ": " + sParameter) + "\n";
        else
            sOut += "  " + sName + " (" + sType + ")" + (sParameter.empty() ? "" : ": " + sParameter) + "\n";
    }

    // Without a return text this section is left out; the return type is still visible in the
    // signature.
    if (!IsEmpty(Row.m_pReturnValueDescription))
    {
        const std::string sType(KelScriptWords::GetTypeName(Row.m_iReturnType));
        const std::string sReturn = ConvertText(Row.m_pReturnValueDescription, bMarkdown);
        sOut += bMarkdown ? "\n**Returns** (" + sType + "): " + sReturn + "\n" : "\nReturns (" + sType + "): " + sReturn + "\n";
    }
    return sOut;
}

std::string KelBuiltinCatalogue::GetSnippet(int iIndex) const
{
    const KelCatalogueRow& Row = GetRow(iIndex);
    // m_pName must not be null, as a std::string cannot be built from a null pointer.
    std::string sSnippet = Row.m_pName;
    sSnippet += '(';
    for (int i = 0; i < Row.m_iNumberOfArguments; ++i)
    {
        if (i > 0)
            sSnippet += ", ";
        const char* pName = i < g_ciMaxCatalogueArguments ? Row.m_Arguments[i].m_pName : nullptr;
        // Numbering starts at 1 because snippet syntax reserves 0 for the final cursor position.
        // Arguments "a" and an unnamed one give "(${1:a}, ${2:any})"; a variable tail gets no
        // placeholder.
        sSnippet += "${" + std::to_string(i + 1) + ":";
        AppendSnippetText(sSnippet, pName ? pName : "any");
        sSnippet += '}';
    }
    sSnippet += ')';
    return sSnippet;
}
