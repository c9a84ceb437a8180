/*
 * Builds quick fixes for diagnostics about undeclared names: one puts a suggested spelling in
 * place of the name, the other inserts a declaration. For the declaration, FindAskedType visits
 * the uses of the name among the tokens that are not comments, and GetAskedType reads a type from
 * the call argument or assignment around each. If the uses that tell a type agree, MakeDeclaration
 * turns it into an insertion near the first code. UNDEFINED means "no type known" throughout, and
 * it ends in an empty list of fixes rather than a guess.
 */
#include "kelnamefixes.h"

#include "kelbuiltincatalogue.h"
#include "kelcataloguerow.h"
#include "keldiagnostic.h"
#include "keldocument.h"
#include "kelscriptwords.h"
#include "kelsignaturehelpprovider.h"

#include <optional>

namespace
{
// The diagnostic codes of a name the script does not declare.
constexpr int s_iUndeclaredIdentifier = 1;
constexpr int s_iWastedIdentifier = 9;

bool IsAboutUndeclaredName(const KelDiagnostic& Diagnostic)
{
    return Diagnostic.m_iCode == s_iUndeclaredIdentifier || Diagnostic.m_iCode == s_iWastedIdentifier;
}

// The script's tokens without its comments, and the texts and kinds of
// token i of them (empty, and of no kind, past either end).
struct KelCodeTokens
{
    // The reference and the pointers lead into the document, so this is valid only while the
    // document and its token list stay unchanged.
    const KelDocument& m_Document;
    std::vector<const KelScriptToken*> m_Tokens;

    size_t GetCount() const { return m_Tokens.size(); }
    // Unlike GetText and Is, this does not check the index.
    const KelScriptToken& operator[](size_t i) const { return *m_Tokens[i]; }
    std::string_view GetText(size_t i) const
    {
        return i < m_Tokens.size() ? m_Document.GetText(m_Tokens[i]->m_Range) : std::string_view();
    }
    bool Is(size_t i, KelScriptTokenKind eKind) const { return i < m_Tokens.size() && m_Tokens[i]->m_eKind == eKind; }
};

KelCodeTokens GetCodeTokens(const KelDocument& Document)
{
    KelCodeTokens Code{Document, {}};
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    Code.m_Tokens.reserve(Tokens.size());
    for (const KelScriptToken& Token : Tokens)
        if (Token.m_eKind != KelScriptTokenKind::COMMENT)
            Code.m_Tokens.push_back(&Token);
    return Code;
}

// UNDEFINED falls to the default, so this test also turns away uses that told no type.
bool IsDeclarableType(int iType)
{
    switch (iType)
    {
    case INT:
    case FLOAT:
    case STRING:
    case POINT:
    case WAYPOINT:
    case CHARACTER:
    case OBJECT:
    case QUATERNION:
        return true;
    default:
        return false;
    }
}

// The type of a variable the script declares; UNDEFINED for any other name.
int GetVariableType(const KelDocument& Document, std::string_view Name)
{
    // These two have a type without any declaration, so "x = Player;" makes x a CHARACTER, and no
    // declaration is offered for them.
    if (Name == "Me" || Name == "Player")
        return CHARACTER;
    const KelScriptSymbols& Symbols = Document.GetSymbols();
    const int iSymbol = Symbols.Find(std::string(Name));
    if (iSymbol < 0)
        return UNDEFINED;
    const KelScriptSymbol& Symbol = Symbols.m_Symbols[static_cast<size_t>(iSymbol)];
    // Being among the symbols is not enough: without a declaration the name counts as unknown.
    return Symbol.m_eKind == KelScriptSymbolKind::VARIABLE && Symbol.m_bHasDeclaration ? Symbol.m_iDataType : UNDEFINED;
}

// The type of the value from token i to a ";": a literal, a name or a call.
int GetValueType(const KelDocument& Document, const KelCodeTokens& Tokens, size_t i)
{
    // The sign is a token of its own, stepped over only before a number.
    if (Tokens.GetText(i) == "-" && Tokens.Is(i + 1, KelScriptTokenKind::NUMBER))
        ++i;
    size_t uiEnd = i + 1; // the token after the value
    int iType = UNDEFINED;
    // Digits alone make an INT, anything more a FLOAT: "10" against "1.5".
    if (Tokens.Is(i, KelScriptTokenKind::NUMBER))
        iType = Tokens.GetText(i).find_first_not_of("0123456789") == std::string_view::npos ? INT : FLOAT;
    else if (Tokens.Is(i, KelScriptTokenKind::STRING))
        iType = STRING;
    else if (Tokens.Is(i, KelScriptTokenKind::NAME))
        iType = GetVariableType(Document, Tokens.GetText(i));
    else if (Tokens.Is(i, KelScriptTokenKind::FUNCTION) && Tokens.GetText(i + 1) == "(")
    {
        // To the call's own ")".
        int iDepth = 0;
        // Counts nested parentheses: in "F(G(1), 2);" the depth goes 1, 2, 1, 0, and the loop
        // stops at the last ")". The increment after it moves on to the ";". A ";" inside the
        // parentheses means the call is unfinished; if the tokens run out, the final test fails on
        // an empty text.
        for (uiEnd = i + 1; uiEnd < Tokens.GetCount(); ++uiEnd)
        {
            const std::string_view Text = Tokens.GetText(uiEnd);
            if (Text == "(")
                ++iDepth;
            else if (Text == ")" && --iDepth == 0)
                break;
            else if (Text == ";")
                return UNDEFINED;
        }
        ++uiEnd;
        const int iBuiltin = KelBuiltinCatalogue::Get().Find(Tokens.GetText(i));
        if (iBuiltin >= 0)
            iType = KelBuiltinCatalogue::Get().GetRow(iBuiltin).m_iReturnType;
    }
    // The value must be the whole right side. In "x = 1 + 2.5;" a "+" follows the 1, so the result
    // is UNDEFINED and not the INT of the first operand.
    return Tokens.GetText(uiEnd) == ";" ? iType : UNDEFINED;
}

// The type the use of a name at code token i asks for.
int GetAskedType(const KelDocument& Document, const KelCodeTokens& Tokens, size_t i)
{
    const std::string_view Before = i > 0 ? Tokens.GetText(i - 1) : std::string_view();
    const std::string_view After = Tokens.GetText(i + 1);
    // A whole argument of a call.
    if ((Before == "(" || Before == ",") && (After == "," || After == ")"))
    {
        const KelSignatureHelpProvider::KelActiveCall Call =
            KelSignatureHelpProvider::FindActiveCall(Document, Tokens[i].m_Range.m_uiBegin);
        if (Call.m_iBuiltin < 0)
            return UNDEFINED;
        const KelCatalogueRow& Row = KelBuiltinCatalogue::Get().GetRow(Call.m_iBuiltin);
        const int iParameter = Call.m_iParameter;
        // The index must lie within both the row's own count and the fixed maximum before
        // m_Arguments is read, and a parameter without a name gives no type either.
        if (iParameter < 0 || iParameter >= Row.m_iNumberOfArguments || iParameter >= g_ciMaxCatalogueArguments ||
            !Row.m_Arguments[iParameter].m_pName)
            return UNDEFINED;
        return Row.m_Arguments[iParameter].m_iType;
    }
    // "name = value;"
    if (After == "=")
        return GetValueType(Document, Tokens, i + 2);
    // "variable = name;"
    if (Before == "=" && After == ";" && i >= 2 && Tokens.Is(i - 2, KelScriptTokenKind::NAME))
        return GetVariableType(Document, Tokens.GetText(i - 2));
    return UNDEFINED;
}

// The first line feed decides for the whole text, also when its line ends are mixed. Without one,
// a carriage return anywhere gives "\r", and a text of a single line or none gives "\n".
std::string_view GetLineEnd(const std::string& sText)
{
    const size_t uiLineFeed = sText.find('\n');
    if (uiLineFeed != std::string::npos)
        return uiLineFeed > 0 && sText[uiLineFeed - 1] == '\r' ? "\r\n" : "\n";
    return sText.find('\r') != std::string::npos ? "\r" : "\n";
}

// "did you mean 'Delay'?" -> "Delay".
std::optional<std::string_view> ReadSuggestion(std::string_view Note)
{
    constexpr std::string_view Start = "did you mean '";
    constexpr std::string_view End = "'?";
    // The two fixed parts are 14 and 2 bytes long. In "did you mean '?" (15 bytes) both match by
    // sharing the quote, and the length computed below would wrap; the size test refuses it, as
    // well as the empty name at 16 bytes.
    if (!Note.starts_with(Start) || !Note.ends_with(End) || Note.size() <= Start.size() + End.size())
        return std::nullopt;
    const std::string_view Name = Note.substr(Start.size(), Note.size() - Start.size() - End.size());
    // The suggestion goes into the script as it is, so it has to be a name. The result is a view
    // into the note and lives no longer than that.
    return KelScriptWords::IsName(Name) ? std::optional(Name) : std::nullopt;
}
}

std::vector<KelQuickFix> KelNameFixes::UseSuggestion(const KelDocument& Document, const KelDiagnostic& Diagnostic)
{
    std::vector<KelQuickFix> Fixes;
    if (!IsAboutUndeclaredName(Diagnostic))
        return Fixes;
    // The edit replaces the whole range, so the range must cover exactly one name.
    const std::string_view Name = Document.GetText(Diagnostic.m_Range);
    if (!KelScriptWords::IsName(Name))
        return Fixes;
    for (const KelDiagnosticNote& Note : Diagnostic.m_Notes)
        if (const std::optional<std::string_view> Suggestion = ReadSuggestion(Note.m_sMessage))
        {
            // The reference holds only until the next emplace_back, so each fix is completed
            // within its own pass.
            KelQuickFix& Fix = Fixes.emplace_back();
            Fix.m_sTitle = "Change '" + std::string(Name) + "' to '" + std::string(*Suggestion) + "'";
            Fix.m_Edits.push_back({Diagnostic.m_Range.m_uiBegin, Diagnostic.m_Range.m_uiEnd, std::string(*Suggestion)});
            Fix.m_bPreferred = true;
        }
    return Fixes;
}

std::vector<KelQuickFix> KelNameFixes::DeclareVariable(const KelDocument& Document, const KelDiagnostic& Diagnostic)
{
    std::vector<KelQuickFix> Fixes;
    if (!IsAboutUndeclaredName(Diagnostic))
        return Fixes;
    const std::string_view Name = Document.GetText(Diagnostic.m_Range);
    // A word of the language, a variable that already has a type and a built-in function cannot be
    // declared as a new variable, whatever the diagnostic says.
    if (!KelScriptWords::IsName(Name) || KelScriptWords::GetKind(Name) != KelScriptWords::KelWordKind::NONE ||
        GetVariableType(Document, Name) != UNDEFINED || KelBuiltinCatalogue::Get().Find(Name) >= 0)
        return Fixes;
    const int iType = FindAskedType(Document, Name);
    if (!IsDeclarableType(iType))
        return Fixes;
    const std::string sType(KelScriptWords::GetTypeName(iType));
    KelQuickFix& Fix = Fixes.emplace_back();
    Fix.m_sTitle = "Declare '" + std::string(Name) + "' as " + sType;
    Fix.m_Edits.push_back(MakeDeclaration(Document, sType + " " + std::string(Name) + ";"));
    return Fixes;
}

int KelNameFixes::FindAskedType(const KelDocument& Document, std::string_view Name)
{
    const KelCodeTokens Tokens = GetCodeTokens(Document);
    int iAsked = UNDEFINED;
    for (size_t i = 0; i < Tokens.GetCount(); ++i)
    {
        if (!Tokens.Is(i, KelScriptTokenKind::NAME) || Tokens.GetText(i) != Name)
            continue;
        const int iType = GetAskedType(Document, Tokens, i);
        // A use that tells nothing neither helps nor hinders the others.
        if (!IsDeclarableType(iType))
            continue;
        // Different types are not merged: "n = 1; n = 2.5;" asks for INT and then FLOAT, so no
        // declaration is offered. This also keeps the result independent of the order of the uses.
        if (iAsked != UNDEFINED && iAsked != iType)
            return UNDEFINED;
        iAsked = iType;
    }
    return iAsked;
}

KelTextEdit KelNameFixes::MakeDeclaration(const KelDocument& Document, std::string_view Declaration)
{
    const std::string& sText = Document.GetText();
    const std::string_view LineEnd = GetLineEnd(sText);
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    size_t i = 0;
    // Passes over leading comments, so a comment that heads the script stays above the
    // declaration.
    while (i < Tokens.size() && Tokens[i].m_eKind == KelScriptTokenKind::COMMENT)
        ++i;
    // Begin and end are equal in every case below: the edit inserts and replaces nothing.
    KelTextEdit Edit;
    Edit.m_sNewText = std::string(Declaration) + std::string(LineEnd);
    if (i == Tokens.size())
    {
        // Only comments, or nothing: at the end, on a line of its own.
        Edit.m_uiBegin = Edit.m_uiEnd = static_cast<uint32_t>(sText.size());
        // A script "// a" without a final line end would otherwise take the declaration into its
        // comment.
        if (!sText.empty() && sText.back() != '\n' && sText.back() != '\r')
        {
            std::string sOnItsOwnLine(LineEnd);
            sOnItsOwnLine += Edit.m_sNewText;
            Edit.m_sNewText = std::move(sOnItsOwnLine);
        }
        return Edit;
    }
    const uint32_t uiFirst = Tokens[i].m_Range.m_uiBegin;
    const KelDocumentPositions& Positions = Document.GetPositions();
    const uint32_t uiLineStart = Positions.GetLineStart(Positions.GetLine(uiFirst));
    const bool bCommentOnLine = i > 0 && Tokens[i - 1].m_Range.m_uiEnd > uiLineStart;
    Edit.m_uiBegin = Edit.m_uiEnd = bCommentOnLine ? uiFirst : uiLineStart;
    return Edit;
}
