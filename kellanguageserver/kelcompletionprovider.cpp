/*
 * Builds the completion list for a cursor and later fills in the documentation of a single item.
 * Complete turns the position into a byte offset, gives up early where no suggestion fits, and
 * then gathers variables from the document's last compile, fixed words and built-ins from the
 * catalogue. Each built-in item carries its catalogue index under "data", and Resolve reads that
 * index back from the item the client returns. The two share no state beyond that index, so
 * Resolve must check it before use.
 */
#include "kelcompletionprovider.h"

#include "kelbuiltincatalogue.h"
#include "kelcataloguerow.h"
#include "kelclientcapabilities.h"
#include "keldocument.h"
#include "kelscriptwords.h"

#include <nlohmann/json.hpp>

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

// Orders the items: variables, Me and Player, keywords, types, built-ins.
std::string SortText(char cGroup, std::string_view Label)
{
    // The group digit comes first and outweighs the name: "1Zed" sorts before "2Me", and
    // "5RandomInt" comes after them all.
    std::string sText(1, cGroup);
    sText.append(Label);
    return sText;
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
    // The empty list is still a full answer, with isIncomplete false.
    if (Document.FindCommentOrString(uiOffset) || IsNewName(Document, uiOffset))
        return {{"isIncomplete", false}, {"items", std::move(Items)}};

    std::set<std::string> Seen;
    // A variable is offered once its declaration ends at or before the cursor. Seen keeps the
    // first symbol of a name, so a name declared twice gives one item, with the type of the first.
    for (const KelScriptSymbol& Symbol : Document.GetSymbols().m_Symbols)
        if (Symbol.m_eKind == KelScriptSymbolKind::VARIABLE && Symbol.m_bHasDeclaration &&
            Symbol.m_Declaration.m_uiEnd <= uiOffset && Seen.insert(Symbol.m_sName).second)
            Items.push_back({{"label", Symbol.m_sName},
                             {"kind", s_iKindVariable},
                             {"detail", KelScriptWords::GetTypeName(Symbol.m_iDataType)},
                             {"sortText", SortText('1', Symbol.m_sName)}});
    for (const char* pName : {"Me", "Player"})
        Items.push_back({{"label", pName}, {"kind", s_iKindVariable}, {"detail", "character"}, {"sortText", SortText('2', pName)}});
    for (std::string_view Keyword : KelScriptWords::GetStatementKeywords())
        Items.push_back({{"label", Keyword}, {"kind", s_iKindKeyword}, {"sortText", SortText('3', Keyword)}});
    for (std::string_view Type : KelScriptWords::GetTypeKeywords())
        Items.push_back(
            {{"label", Type}, {"kind", s_iKindKeyword}, {"detail", "type"}, {"sortText", SortText('4', Type)}});

    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    for (int i = 0; i < Catalogue.GetCount(); ++i)
    {
        const std::string sName = Catalogue.GetRow(i).m_pName;
        // A later row of a name already given is not what the name calls.
        if (Catalogue.Find(sName) != i)
            continue;
        json Item = {{"label", sName},
                     {"kind", s_iKindFunction},
                     {"detail", Catalogue.GetSignature(i).m_sLabel},
                     {"sortText", SortText('5', sName)},
                     {"data", {{"builtin", i}}}};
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
        // Sent at once only when the client cannot ask for it later, which keeps the list small
        // for the others.
        if (!Client.m_bCompletionResolvesDocumentation)
            Item["documentation"] = MakeDocumentation(i, Client);
        Items.push_back(std::move(Item));
    }
    // The list is not narrowed by what has been typed. It is marked complete, so the client can
    // filter it as the word grows.
    return {{"isIncomplete", false}, {"items", std::move(Items)}};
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
