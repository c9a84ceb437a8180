#include "kelcompletionprovider.h"

#include "kelbuiltincatalogue.h"
#include "kelcataloguerow.h"
#include "kelclientcapabilities.h"
#include "keldocument.h"
#include "kelreferencesearch.h"
#include "kelscriptwords.h"
#include "kelsignaturehelpprovider.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <set>

using nlohmann::json;

namespace
{
// The item kinds and insert formats are numbers set by the Language Server Protocol, so they
// cannot be renumbered.
constexpr int s_iKindFunction = 3;
constexpr int s_iKindVariable = 6;
constexpr int s_iKindKeyword = 14;
constexpr int s_iFormatPlainText = 1;
constexpr int s_iFormatSnippet = 2;

// Orders the items: variables, Me and Player, keywords, types, built-ins;
// inside an argument list, the values of the parameter's type before all
// of them.
std::string SortText(char cGroup, std::string_view Label, bool bWanted = false)
{
    std::string sText(bWanted ? "0" : "");
    sText += cGroup;
    sText.append(Label);
    return sText;
}

// The statements that get a snippet: what is typed in braces.
struct KelKeywordSnippet
{
    std::string_view m_Keyword;
    const char* m_pSnippet;
};
constexpr KelKeywordSnippet s_KeywordSnippets[] = {
    {"if", "if (${1:condition})\n{\n\t$0\n}"},
    {"while", "while (${1:condition})\n{\n\t$0\n}"},
};

// The type of the parameter at the cursor inside a built-in's argument
// list; UNDEFINED for a position that takes any value.
int GetParameterType(const KelSignatureHelpProvider::KelActiveCall& Call)
{
    const KelCatalogueRow& Row = KelBuiltinCatalogue::Get().GetRow(Call.m_iBuiltin);
    const int iParameter = Call.m_iParameter;
    if (iParameter < 0 || iParameter >= Row.m_iNumberOfArguments || iParameter >= g_ciMaxCatalogueArguments ||
        !Row.m_Arguments[iParameter].m_pName)
        return UNDEFINED;
    return Row.m_Arguments[iParameter].m_iType;
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

json MakeDocumentation(int iIndex, const KelClientCapabilities& Client)
{
    // The kind and the text are chosen by the same flag, so Markdown is not sent labelled as plain
    // text or the other way round.
    return {{"kind", Client.m_bCompletionMarkdown ? "markdown" : "plaintext"},
            {"value", KelBuiltinCatalogue::Get().GetDocumentation(iIndex, Client.m_bCompletionMarkdown)}};
}

// The name characters right before the cursor: the word typed so far.
std::string_view GetTypedWord(const KelDocument& Document, uint32_t uiOffset)
{
    const std::string& sText = Document.GetText();
    const uint32_t uiEnd = std::min<uint32_t>(uiOffset, static_cast<uint32_t>(sText.size()));
    uint32_t uiStart = uiEnd;
    while (uiStart > 0 && IsNameCharacter(sText[uiStart - 1]))
        --uiStart;
    return std::string_view(sText).substr(uiStart, uiEnd - uiStart);
}

// The built-ins the reference's search finds for a word, each with its
// place in the search's order (best first), by catalogue index. The
// catalogue and the search list the same rows in the same order.
std::map<int, int> SearchBuiltins(std::string_view Word)
{
    std::map<int, int> Places;
    if (Word.empty())
        return Places;
    static const KelReferenceSearch s_Search;
    const std::vector<KelReferenceSearch::Match> Matches = s_Search.Find(Word);
    for (size_t i = 0; i < Matches.size(); ++i)
        Places.emplace(static_cast<int>(Matches[i].m_uiIndex), static_cast<int>(i));
    return Places;
}

// Whether the cursor stands where a declaration names its new variable:
// right after a type keyword.
bool IsNewName(const KelDocument& Document, uint32_t uiOffset)
{
    const std::string& sText = Document.GetText();
    // Steps back over the part of the name already typed, so that the search starts before it. In
    // "int iCo|" the word starts at 4, and the token before it is "int", which ends at 3: a new
    // name.
    uint32_t uiWordStart = std::min<uint32_t>(uiOffset, static_cast<uint32_t>(sText.size()));
    while (uiWordStart > 0 && IsNameCharacter(sText[uiWordStart - 1]))
        --uiWordStart;
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    for (size_t i = Document.FindFirstTokenFrom(uiWordStart); i > 0; --i)
    {
        const KelScriptToken& Before = Tokens[i - 1];
        if (Before.m_eKind == KelScriptTokenKind::COMMENT)
            continue;
        return Before.m_eKind == KelScriptTokenKind::TYPE && Before.m_Range.m_uiEnd <= uiWordStart;
    }
    return false;
}
}

json KelCompletionProvider::Complete(const KelDocument& Document, const KelPosition& Position,
                                     const KelClientCapabilities& Client)
{
    const uint32_t uiOffset = Document.ToOffset(Position);
    json Items = json::array();
    if (Document.FindCommentOrString(uiOffset) || IsNewName(Document, uiOffset))
        return {{"isIncomplete", false}, {"items", std::move(Items)}};

    // Inside a built-in's argument list only values can stand: no
    // statement and no declaration, and the parameter's type comes first.
    const KelSignatureHelpProvider::KelActiveCall Call = KelSignatureHelpProvider::FindActiveCall(Document, uiOffset);
    const bool bArgument = Call.m_iBuiltin >= 0;
    const int iWanted = bArgument ? GetParameterType(Call) : UNDEFINED;
    const auto IsWanted = [iWanted](int iType) { return iWanted != UNDEFINED && iType == iWanted; };

    std::set<std::string> Seen;
    for (const KelScriptSymbol& Symbol : Document.GetSymbols().m_Symbols)
        if (Symbol.m_eKind == KelScriptSymbolKind::VARIABLE && Symbol.m_bHasDeclaration &&
            Symbol.m_Declaration.m_uiEnd <= uiOffset && Seen.insert(Symbol.m_sName).second)
            Items.push_back({{"label", Symbol.m_sName},
                             {"kind", s_iKindVariable},
                             {"detail", KelScriptWords::GetTypeName(Symbol.m_iDataType)},
                             {"sortText", SortText('1', Symbol.m_sName, IsWanted(Symbol.m_iDataType))}});
    for (const char* pName : {"Me", "Player"})
        Items.push_back({{"label", pName},
                         {"kind", s_iKindVariable},
                         {"detail", "character"},
                         {"sortText", SortText('2', pName, IsWanted(CHARACTER))}});
    if (!bArgument)
    {
        for (std::string_view Keyword : KelScriptWords::GetStatementKeywords())
        {
            json Item = {{"label", Keyword}, {"kind", s_iKindKeyword}, {"sortText", SortText('3', Keyword)}};
            for (const KelKeywordSnippet& Snippet : s_KeywordSnippets)
                if (Client.m_bCompletionSnippets && Snippet.m_Keyword == Keyword)
                {
                    Item["insertText"] = Snippet.m_pSnippet;
                    Item["insertTextFormat"] = s_iFormatSnippet;
                }
            Items.push_back(std::move(Item));
        }
        for (std::string_view Type : KelScriptWords::GetTypeKeywords())
            Items.push_back(
                {{"label", Type}, {"kind", s_iKindKeyword}, {"detail", "type"}, {"sortText", SortText('4', Type)}});
    }

    // The built-ins the writer's word finds, by their parameters and
    // descriptions too, come first among the built-ins, best first, and
    // pass the client's filter: their filterText begins with the word.
    // The list is incomplete, so that the client asks again for the next
    // word typed.
    const std::string_view Typed = Client.m_bCompletionSearch ? GetTypedWord(Document, uiOffset) : std::string_view();
    const std::map<int, int> Found = SearchBuiltins(Typed);
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    for (int i = 0; i < Catalogue.GetCount(); ++i)
    {
        const std::string sName = Catalogue.GetRow(i).m_pName;
        // A later row of a name already given is not what the name calls.
        if (Catalogue.Find(sName) != i)
            continue;
        const bool bWanted = IsWanted(Catalogue.GetRow(i).m_iReturnType);
        json Item = {{"label", sName},
                     {"kind", s_iKindFunction},
                     {"detail", Catalogue.GetSignature(i).m_sLabel},
                     {"sortText", SortText('5', sName, bWanted)},
                     {"data", {{"builtin", i}}}};
        if (Client.m_bCompletionSearch)
        {
            const auto itFound = Found.find(i);
            char szPlace[16];
            if (itFound != Found.end())
            {
                std::snprintf(szPlace, sizeof szPlace, "0%04d", itFound->second);
                Item["sortText"] = SortText('5', szPlace, bWanted);
                Item["filterText"] = std::string(Typed) + sName;
            }
            else
                Item["sortText"] = SortText('5', "1" + sName, bWanted);
        }
        if (Client.m_bCompletionSnippets)
        {
            Item["insertText"] = Catalogue.GetSnippet(i);
            Item["insertTextFormat"] = s_iFormatSnippet;
        }
        else
        {
            Item["insertText"] = sName;
            Item["insertTextFormat"] = s_iFormatPlainText;
        }
        if (!Client.m_bCompletionResolvesDocumentation)
            Item["documentation"] = MakeDocumentation(i, Client);
        Items.push_back(std::move(Item));
    }
    return {{"isIncomplete", Client.m_bCompletionSearch}, {"items", std::move(Items)}};
}

json KelCompletionProvider::Resolve(const json& Item, const KelClientCapabilities& Client)
{
    // The answer starts as a copy, so the client's other fields come back as they were. An item
    // without a usable index, such as a keyword, is returned unchanged.
    json Resolved = Item;
    if (!Item.is_object())
        return Resolved;
    const auto itData = Item.find("data");
    if (itData == Item.end() || !itData->is_object())
        return Resolved;
    const auto itIndex = itData->find("builtin");
    if (itIndex == itData->end() || !itIndex->is_number_integer())
        return Resolved;
    const auto iIndex = itIndex->get<json::number_integer_t>();
    // Compared at full width before the cast to int, so a huge number cannot shrink into a valid
    // index.
    if (iIndex < 0 || iIndex >= KelBuiltinCatalogue::Get().GetCount())
        return Resolved;
    Resolved["documentation"] = MakeDocumentation(static_cast<int>(iIndex), Client);
    return Resolved;
}
