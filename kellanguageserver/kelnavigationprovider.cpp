/*
 * Answers three navigation requests along one path: the position becomes an offset, FindTarget
 * names what stands there, and the matching tokens or the declaration are turned back into
 * protocol ranges. All results lie in the document that was asked about. A target that does not
 * fit the request gives null.
 */
#include "kelnavigationprovider.h"

#include "keldocument.h"
#include "kelprotocoljson.h"
#include "kelsymbolfinder.h"

#include <nlohmann/json.hpp>

using nlohmann::json;
using KelTargetKind = KelSymbolFinder::KelTargetKind;

namespace
{
// The DocumentHighlightKind values of the language server protocol.
constexpr int s_iHighlightText = 1;
constexpr int s_iHighlightRead = 2;
constexpr int s_iHighlightWrite = 3;

// The kinds whose occurrences References and Highlights list; with any other kind both return
// null.
bool HasPlaces(KelTargetKind eKind)
{
    return eKind == KelTargetKind::VARIABLE || eKind == KelTargetKind::UNDECLARED ||
           eKind == KelTargetKind::PREDECLARED || eKind == KelTargetKind::BUILT_IN;
}
}

json KelNavigationProvider::Definition(const KelDocument& Document, const KelPosition& Position)
{
    const KelSymbolFinder::KelTarget Target = KelSymbolFinder::FindTarget(Document, Document.ToOffset(Position));
    // Must come before m_pSymbol is followed, as only a variable is taken to have a declaration
    // here.
    if (Target.m_eKind != KelTargetKind::VARIABLE)
        return nullptr;
    return KelProtocolJson::MakeLocation(Document.GetUri(), Document.ToRange(Target.m_pSymbol->m_Declaration));
}

json KelNavigationProvider::References(const KelDocument& Document, const KelPosition& Position,
                                       bool bIncludeDeclaration)
{
    const KelSymbolFinder::KelTarget Target = KelSymbolFinder::FindTarget(Document, Document.ToOffset(Position));
    if (!HasPlaces(Target.m_eKind))
        return nullptr;
    json Locations = json::array();
    // Leaving out the declarations can empty the list; the answer is then an empty array, not
    // null.
    for (const KelScriptToken* pToken : KelSymbolFinder::FindOccurrences(Document, Target))
        if (bIncludeDeclaration || !KelSymbolFinder::IsDeclaration(Document, *pToken))
            Locations.push_back(KelProtocolJson::MakeLocation(Document.GetUri(), Document.ToRange(pToken->m_Range)));
    return Locations;
}

json KelNavigationProvider::Highlights(const KelDocument& Document, const KelPosition& Position)
{
    const KelSymbolFinder::KelTarget Target = KelSymbolFinder::FindTarget(Document, Document.ToOffset(Position));
    if (!HasPlaces(Target.m_eKind))
        return nullptr;
    json Highlights = json::array();
    for (const KelScriptToken* pToken : KelSymbolFinder::FindOccurrences(Document, Target))
    {
        int iKind = s_iHighlightText;
        // Built-ins keep the plain text kind; for the other kinds a token that is neither declared
        // nor assigned here counts as read.
        if (Target.m_eKind != KelTargetKind::BUILT_IN)
            iKind = KelSymbolFinder::IsDeclaration(Document, *pToken) ||
                            KelSymbolFinder::IsAssignmentTarget(Document, *pToken)
                        ? s_iHighlightWrite
                        : s_iHighlightRead;
        Highlights.push_back({{"range", KelProtocolJson::ToJson(Document.ToRange(pToken->m_Range))}, {"kind", iKind}});
    }
    return Highlights;
}
