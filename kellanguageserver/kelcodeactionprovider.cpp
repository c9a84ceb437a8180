/*
 * Answers a code action request by picking the compile's diagnostics that touch the requested
 * range and turning their fixes into workspace edits. CodeActions returns early when the client's
 * filter excludes quick fixes, then walks the diagnostics side by side with their published JSON,
 * paired by index. FindFixes runs the table of providers on each one, and every fix becomes an
 * action of its own.
 */
#include "kelcodeactionprovider.h"

#include "kelclientcapabilities.h"
#include "keldiagnosticsprovider.h"
#include "keldocument.h"
#include "kelnamefixes.h"
#include "kelwarningfixes.h"
#include "kelprotocoljson.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

namespace
{
constexpr const char* s_pQuickFix = "quickfix";

// The order here is the order in which one diagnostic's fixes reach the client.
const KelCodeActionProvider::KelFixProvider s_Providers[] = {
    &KelNameFixes::UseSuggestion,
    &KelNameFixes::DeclareVariable,
    &KelWarningFixes::FromCompile,
};

// Whether the request's context.only lets quick fixes through: no list, or
// a list that names them or a kind above them.
bool WantsQuickFixes(const json& Context)
{
    if (!Context.is_object())
        return true;
    const auto itOnly = Context.find("only");
    if (itOnly == Context.end() || !itOnly->is_array())
        return true;
    // An empty list matches nothing and so blocks quick fixes, unlike a missing one. The empty
    // kind is the root of all kinds; a narrower kind such as "quickfix.x" does not match.
    return std::any_of(itOnly->begin(), itOnly->end(), [](const json& Kind) {
        return Kind.is_string() && (Kind == "" || Kind == s_pQuickFix);
    });
}

// The diagnostic of the client's context that is this one: the same range
// and code. Null when the client sent none such.
const json* FindClientDiagnostic(const json& Context, const json& Published)
{
    if (!Context.is_object())
        return nullptr;
    const auto itDiagnostics = Context.find("diagnostics");
    if (itDiagnostics == Context.end() || !itDiagnostics->is_array())
        return nullptr;
    // A missing code reads as null on both sides, so two diagnostics without a code match on range
    // alone. The const operator[] needs "range" to exist, which Publish ensures for each item.
    for (const json& Diagnostic : *itDiagnostics)
        if (Diagnostic.is_object() && Diagnostic.value("range", json()) == Published["range"] &&
            Diagnostic.value("code", json()) == Published.value("code", json()))
            return &Diagnostic;
    return nullptr;
}
}

std::span<const KelCodeActionProvider::KelFixProvider> KelCodeActionProvider::GetProviders()
{
    return s_Providers;
}

std::vector<KelQuickFix> KelCodeActionProvider::FindFixes(const KelDocument& Document, const KelDiagnostic& Diagnostic)
{
    std::vector<KelQuickFix> Fixes;
    // The vector a provider returns lives until its inner loop ends, so the fixes can be moved out
    // of it.
    for (const KelFixProvider pProvider : GetProviders())
        for (KelQuickFix& Fix : pProvider(Document, Diagnostic))
            Fixes.push_back(std::move(Fix));
    return Fixes;
}

json KelCodeActionProvider::CodeActions(const KelDocument& Document, const json& Params,
                                        const KelClientCapabilities& Client)
{
    json Actions = json::array();
    const auto itContext = Params.find("context");
    // Without a context this is null, which lets quick fixes through and later finds no client
    // diagnostic.
    const json Context = itContext != Params.end() ? *itContext : json();
    if (!WantsQuickFixes(Context))
        return Actions;
    const KelRange Range = KelProtocolJson::ReadRange(KelProtocolJson::ReadObject(Params, "range"));
    const uint32_t uiBegin = Document.ToOffset(Range.m_Start);
    // A range that ends before it begins collapses to its start, so offsets 12 to 8 become 12 to
    // 12 and the overlap test below still holds.
    const uint32_t uiEnd = std::max(uiBegin, Document.ToOffset(Range.m_End));

    // The diagnostics as this client was sent them, in the compile's order.
    const json Published = KelDiagnosticsProvider::Publish(Document, Client)["diagnostics"];
    const std::vector<KelDiagnostic>& Diagnostics = Document.GetCompile().m_Diagnostics;
    // Publish may append an item for a compile that broke off; it has no partner in the compile's
    // list, and this loop does not reach it.
    for (size_t i = 0; i < Diagnostics.size() && i < Published.size(); ++i)
    {
        const KelDiagnostic& Diagnostic = Diagnostics[i];
        // A cursor touching the fault counts, at either end.
        if (Diagnostic.m_Range.m_uiBegin > uiEnd || Diagnostic.m_Range.m_uiEnd < uiBegin)
            continue;
        const json* pClientDiagnostic = FindClientDiagnostic(Context, Published[i]);
        for (const KelQuickFix& Fix : FindFixes(Document, Diagnostic))
        {
            json Edits = json::array();
            for (const KelTextEdit& Edit : Fix.m_Edits)
                Edits.push_back({{"range", KelProtocolJson::ToJson(Document.ToRange(Edit.m_uiBegin, Edit.m_uiEnd))},
                                 {"newText", Edit.m_sNewText}});
            // The doubled braces around the URI and its edits make nlohmann build an object with
            // the URI as key, as "changes" requires, not an array.
            json Action = {{"title", Fix.m_sTitle},
                           {"kind", s_pQuickFix},
                           {"diagnostics", json::array({pClientDiagnostic ? *pClientDiagnostic : Published[i]})},
                           {"edit", {{"changes", {{Document.GetUri(), std::move(Edits)}}}}}};
            if (Fix.m_bPreferred)
                Action["isPreferred"] = true;
            Actions.push_back(std::move(Action));
        }
    }
    return Actions;
}
