/*
 * Builds the parameters of a publishDiagnostics notification from a document's compile result.
 * Publish writes one item per compile diagnostic, in order, and adds at most one more for a
 * compile that broke off, where a scanner failure takes precedence over lack of memory. The code
 * action provider pairs these items with the compile's diagnostics by index, so none may be
 * skipped or reordered. Clear builds the same shape with an empty list.
 */
#include "keldiagnosticsprovider.h"

#include "kelclientcapabilities.h"
#include "keldiagnosticcode.h"
#include "keldocument.h"
#include "kelprotocoljson.h"

#include <nlohmann/json.hpp>


using nlohmann::json;

#ifndef KEL_GUIDE_URL
// Applies only when the build has not defined the address itself.
#define KEL_GUIDE_URL ""
#endif

namespace
{
// These numbers are the protocol's own severity values.
constexpr int s_iSeverityError = 1;
constexpr int s_iSeverityWarning = 2;
}

std::string KelDiagnosticsProvider::FormatCode(int iCode)
{
    return KelDiagnosticCode::FormatCode(iCode);
}

json KelDiagnosticsProvider::Publish(const KelDocument& Document, const KelClientCapabilities& Client)
{
    const KelCompileOutput& Compile = Document.GetCompile();
    json Diagnostics = json::array();
    for (const KelDiagnostic& Diagnostic : Compile.m_Diagnostics)
    {
        // Kept for the whole item, because notes without a range of their own borrow it below.
        const KelRange Range = Document.ToRange(Diagnostic.m_Range);
        json Item = {{"range", KelProtocolJson::ToJson(Range)},
                     {"severity", Diagnostic.IsWarning() ? s_iSeverityWarning : s_iSeverityError},
                     {"source", "kel"},
                     {"message", Diagnostic.m_sMessage}};
        // A code of 0 means there is none, and the item then has no "code" key at all.
        if (Diagnostic.m_iCode != 0)
        {
            Item["code"] = FormatCode(Diagnostic.m_iCode);
            // The code's section in the guide, when the build knows where
            // the guide is read.
            const KelDiagnosticCode* pCode = KelDiagnosticCode::Find(Diagnostic.m_iCode);
            // A code that Find does not know gives an empty address, and so no link.
            const std::string sHref = pCode ? pCode->GetHelpUri(KEL_GUIDE_URL) : std::string();
            if (!sHref.empty())
                Item["codeDescription"] = {{"href", sHref}};
        }
        if (!Diagnostic.m_Notes.empty())
        {
            if (Client.m_bRelatedInformation)
            {
                json Related = json::array();
                // The protocol requires a location for each related entry, so a note without a
                // range points at the diagnostic itself.
                for (const KelDiagnosticNote& Note : Diagnostic.m_Notes)
                    Related.push_back(
                        {{"location", KelProtocolJson::MakeLocation(
                                          Document.GetUri(), Note.m_bHasRange ? Document.ToRange(Note.m_Range) : Range)},
                         {"message", Note.m_sMessage}});
                Item["relatedInformation"] = std::move(Related);
            }
            else
            {
                // The reference writes straight into the item: "bad call" with the notes "a" and
                // "b" becomes a message of three lines.
                std::string& sMessage = Item["message"].get_ref<std::string&>();
                for (const KelDiagnosticNote& Note : Diagnostic.m_Notes)
                    sMessage += "\n" + Note.m_sMessage;
            }
        }
        Diagnostics.push_back(std::move(Item));
    }
    // A compile that could not finish says so at the start of the script.
    if (Compile.m_bScannerFatalError || Compile.m_bOutOfMemory)
        Diagnostics.push_back(
            {{"range", KelProtocolJson::ToJson(KelRange{})},
             {"severity", s_iSeverityError},
             {"source", "kel"},
             {"message", Compile.m_bScannerFatalError ? "the script could not be read to its end: " +
                                                            Compile.m_sFatalErrorMessage
                                                      : std::string("the script could not be compiled: out of memory")}});
    // The version tells the client which state of the text the ranges belong to.
    return {{"uri", Document.GetUri()}, {"version", Document.GetVersion()}, {"diagnostics", std::move(Diagnostics)}};
}

json KelDiagnosticsProvider::Clear(const std::string& sUri)
{
    // Each publish replaces the client's earlier list for that URI, so an empty one removes what
    // it shows. Only the URI is needed, so no document has to exist.
    return {{"uri", sUri}, {"diagnostics", json::array()}};
}
