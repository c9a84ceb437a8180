/*
 * Builds the document symbol reply in one pass over the document's symbol table, turning each
 * declared variable into a JSON entry and leaving out the other symbols. The token list serves to
 * widen a declaration's range to the statement around it. The client's capabilities then choose
 * between the two shapes of entry.
 */
#include "keldocumentsymbolprovider.h"

#include "kelclientcapabilities.h"
#include "keldocument.h"
#include "kelprotocoljson.h"
#include "kelscriptwords.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace
{
constexpr int s_iSymbolKindVariable = 13;
}

json KelDocumentSymbolProvider::Symbols(const KelDocument& Document, const KelClientCapabilities& Client)
{
    // Starts as an array, so a script without variables gives [] and not null.
    json Result = json::array();
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    for (const KelScriptSymbol& Symbol : Document.GetSymbols().m_Symbols)
    {
        if (Symbol.m_eKind != KelScriptSymbolKind::VARIABLE || !Symbol.m_bHasDeclaration)
            continue;
        // The statement: from the type keyword before the name to the ";"
        // after it, where they stand there.
        KelSourceRange Statement = Symbol.m_Declaration;
        // The neighbours count only if a token starts exactly where the declaration does. With a
        // type at bytes 0 to 5, the name at 6 to 7 and ";" at 7 to 8, the statement becomes 0 to
        // 8.
        const size_t uiName = Document.FindFirstTokenFrom(Symbol.m_Declaration.m_uiBegin);
        if (uiName < Tokens.size() && Tokens[uiName].m_Range.m_uiBegin == Symbol.m_Declaration.m_uiBegin)
        {
            if (uiName > 0 && Tokens[uiName - 1].m_eKind == KelScriptTokenKind::TYPE)
                Statement.m_uiBegin = Tokens[uiName - 1].m_Range.m_uiBegin;
            if (uiName + 1 < Tokens.size() && Document.GetText(Tokens[uiName + 1].m_Range) == ";")
                Statement.m_uiEnd = Tokens[uiName + 1].m_Range.m_uiEnd;
        }
        const std::string sType(KelScriptWords::GetTypeName(Symbol.m_iDataType));
        // The statement starts as the declaration and only grows, so selectionRange lies within
        // range as the protocol demands.
        if (Client.m_bHierarchicalSymbols)
            Result.push_back({{"name", Symbol.m_sName},
                              {"detail", sType},
                              {"kind", s_iSymbolKindVariable},
                              {"range", KelProtocolJson::ToJson(Document.ToRange(Statement))},
                              {"selectionRange", KelProtocolJson::ToJson(Document.ToRange(Symbol.m_Declaration))}});
        else
            Result.push_back({{"name", Symbol.m_sName},
                              {"kind", s_iSymbolKindVariable},
                              {"containerName", sType},
                              {"location", KelProtocolJson::MakeLocation(Document.GetUri(),
                                                                         Document.ToRange(Statement))}});
    }
    return Result;
}
