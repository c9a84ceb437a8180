/*
 * Walks the calls the compile recorded, follows each from its symbol to its catalogue row, and
 * pairs the arguments with the row's parameter names by position. The hints are gathered as byte
 * offsets, sorted, and only then converted to protocol positions.
 */
#include "kelinlayhintprovider.h"

#include "kelbuiltincatalogue.h"
#include "kelcataloguerow.h"
#include "keldocument.h"
#include "kelprotocoljson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

using nlohmann::json;

namespace
{
constexpr int s_iKindParameter = 2;

bool EqualsIgnoringCase(std::string_view First, std::string_view Second)
{
    // The sizes are compared first because std::equal reads as many characters of Second as First
    // has.
    return First.size() == Second.size() &&
           std::equal(First.begin(), First.end(), Second.begin(), [](char a, char b) {
               // The casts are needed since std::tolower is undefined for negative values, which
               // bytes above 127 have where char is signed.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

struct KelHint
{
    uint32_t m_uiOffset;
    // Borrowed from the catalogue row, not copied.
    const char* m_pName;
};
}

json KelInlayHintProvider::Hints(const KelDocument& Document, const KelRange& Range)
{
    const uint32_t uiBegin = Document.ToOffset(Range.m_Start);
    const uint32_t uiEnd = std::max(uiBegin, Document.ToOffset(Range.m_End));
    const KelScriptSymbols& Symbols = Document.GetSymbols();
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    std::vector<KelHint> Hints;
    for (const KelScriptCall& Call : Symbols.m_Calls)
    {
        // The negative test has to come before the cast, which would turn -1 into a huge index.
        if (Call.m_iSymbol < 0 || static_cast<size_t>(Call.m_iSymbol) >= Symbols.m_Symbols.size())
            continue;
        const int iIndex = Symbols.m_Symbols[static_cast<size_t>(Call.m_iSymbol)].m_iCatalogueIndex;
        if (iIndex < 0 || iIndex >= Catalogue.GetCount())
            continue;
        const KelCatalogueRow& Row = Catalogue.GetRow(iIndex);
        // Limits the index into the row's arguments, whatever number the row states; call
        // arguments beyond it get no hint.
        const int iNamed = std::min(Row.m_iNumberOfArguments, g_ciMaxCatalogueArguments);
        for (size_t i = 0; i < Call.m_Arguments.size() && static_cast<int>(i) < iNamed; ++i)
        {
            const KelSourceRange& Argument = Call.m_Arguments[i];
            const char* pName = Row.m_Arguments[i].m_pName;
            // The range's end counts as inside: for a range of 10 to 20, an argument starting at
            // 20 still gets its hint. Only the argument's start matters, not where it ends.
            if (!pName || Argument.m_uiBegin < uiBegin || Argument.m_uiBegin > uiEnd ||
                EqualsIgnoringCase(Document.GetText(Argument), pName))
                continue;
            Hints.push_back({Argument.m_uiBegin, pName});
        }
    }
    // Calls are taken down as their ")" is read, inner ones first.
    std::stable_sort(Hints.begin(), Hints.end(),
                     [](const KelHint& a, const KelHint& b) { return a.m_uiOffset < b.m_uiOffset; });
    json Result = json::array();
    for (const KelHint& Hint : Hints)
        Result.push_back({{"position", KelProtocolJson::ToJson(
                                           Document.GetPositions().ToPosition(Hint.m_uiOffset, Document.GetEncoding()))},
                          {"label", std::string(Hint.m_pName) + ":"},
                          {"kind", s_iKindParameter},
                          {"paddingRight", true}});
    return Result;
}
