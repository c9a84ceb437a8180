/*
 * Gathers the diagnostics and problems of a run as JSON values in memory and writes them as one
 * SARIF document at the end. Report and ReportProblem only append to two arrays, one for results
 * and one for notifications; Finish wraps both in a single run, adds the rule table and the exit
 * status, and writes the text. The base URI taken at construction is shared by the file locations
 * and the run's own table of bases, so both agree on what relative names are relative to. Finish
 * belongs after the last report, as what is appended later is not in the log.
 */
#include "kelcsarifprinter.h"

#include "kelcfileuri.h"
#include "kelclocateddiagnostic.h"
#include "kelcruletable.h"

#include <filesystem>
#include <system_error>

#ifndef KELC_VERSION
#define KELC_VERSION "0.0.0"
#endif

namespace
{
using Json = nlohmann::ordered_json;

constexpr const char* s_pSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
// Serves as the uriBaseId of each relative location and as the key under originalUriBaseIds; a
// reader resolves one through the other, so they must stay the same text.
constexpr const char* s_pBaseId = "SRCROOT";

Json MakeRegion(const KelcPosition& Position)
{
    Json Region;
    Region["startLine"] = Position.m_iLine;
    Region["startColumn"] = Position.m_iColumn;
    Region["endLine"] = Position.m_iEndLine;
    Region["endColumn"] = Position.m_iEndColumn;
    return Region;
}

Json MakeMessage(const std::string& sText)
{
    Json Message;
    Message["text"] = sText;
    return Message;
}

// Entries keep the order of GetRules(), because Report writes the index from FindRule as
// ruleIndex, which readers use as a position in this array. Skipping or sorting rules here would
// make results point at the wrong rule.
Json MakeRules()
{
    Json Rules = Json::array();
    for (const KelcRuleTable::Rule& Rule : KelcRuleTable::GetRules())
    {
        Json Entry;
        Entry["id"] = Rule.m_pId;
        Entry["name"] = Rule.m_pName;
        Entry["shortDescription"] = MakeMessage(Rule.m_pTitle);
        Entry["fullDescription"] = MakeMessage(Rule.m_pDescription);
        Entry["help"]["text"] = Rule.m_pHelp;
        Entry["help"]["markdown"] = Rule.m_pHelp;
        const std::string sHelpUri = Rule.GetHelpUri(KelcRuleTable::GetGuideUrl());
        if (!sHelpUri.empty())
            Entry["helpUri"] = sHelpUri;
        Entry["defaultConfiguration"]["level"] =
            Rule.m_eSeverity == KelDiagnosticSeverity::Warning ? "warning" : "error";
        Rules.push_back(std::move(Entry));
    }
    return Rules;
}
}

// When the current folder cannot be found the base stays empty, and the log then carries neither
// uriBaseId nor originalUriBaseIds.
KelcSarifPrinter::KelcSarifPrinter(std::FILE* pStream) : KelcDiagnosticPrinter(pStream)
{
    std::error_code Error;
    const std::filesystem::path Current = std::filesystem::current_path(Error);
    if (!Error)
        m_sBaseUri = KelcFileUri::FromFolder(Current.string());
}

Json KelcSarifPrinter::MakeArtifactLocation(const std::string& sFile) const
{
    Json Location;
    Location["uri"] = KelcFileUri::FromPath(sFile);
    if (!m_sBaseUri.empty() && !std::filesystem::path(sFile).is_absolute())
        Location["uriBaseId"] = s_pBaseId;
    return Location;
}

void KelcSarifPrinter::Report(const KelcLocatedDiagnostic& Diagnostic)
{
    const int iRule = KelcRuleTable::FindRule(Diagnostic.m_iCode);
    Json Result;
    // A code without a rule (negative index) still gives a result: its own code text becomes the
    // id and ruleIndex is left out.
    Result["ruleId"] =
        iRule >= 0 ? KelcRuleTable::GetRules()[static_cast<size_t>(iRule)].m_pId : Diagnostic.GetCodeText();
    if (iRule >= 0)
        Result["ruleIndex"] = iRule;
    Result["level"] = Diagnostic.GetSeverityText();
    Result["message"] = MakeMessage(Diagnostic.m_sMessage);
    Json Physical;
    Physical["artifactLocation"] = MakeArtifactLocation(Diagnostic.m_sFile);
    Physical["region"] = MakeRegion(Diagnostic.m_Position);
    Result["locations"] = Json::array({Json{{"physicalLocation", Physical}}});
    if (!Diagnostic.m_Notes.empty())
    {
        Json Related = Json::array();
        int iId = 1;
        for (const KelcLocatedDiagnostic::Note& Note : Diagnostic.m_Notes)
        {
            Json Location;
            Location["id"] = iId++;
            // Notes are placed in the diagnostic's own file; only their positions differ. Ids
            // start at 1, so two notes get 1 and 2.
            Location["physicalLocation"]["artifactLocation"] = MakeArtifactLocation(Diagnostic.m_sFile);
            Location["physicalLocation"]["region"] = MakeRegion(Note.m_Position);
            Location["message"] = MakeMessage(Note.m_sMessage);
            Related.push_back(std::move(Location));
        }
        Result["relatedLocations"] = std::move(Related);
    }
    m_Results.push_back(std::move(Result));
}

void KelcSarifPrinter::ReportProblem(const std::string& sFile, const std::string& sMessage)
{
    Json Notification;
    Notification["level"] = "error";
    Notification["message"] = MakeMessage(sMessage);
    // With no file name the notification carries its message alone, without a location.
    if (!sFile.empty())
        Notification["locations"] =
            Json::array({Json{{"physicalLocation", Json{{"artifactLocation", MakeArtifactLocation(sFile)}}}}});
    m_Notifications.push_back(std::move(Notification));
}

void KelcSarifPrinter::Finish(int iExitStatus)
{
    Json Driver;
    Driver["name"] = "kelc";
    Driver["fullName"] = "kelc, the Kel script compiler driver";
    Driver["version"] = KELC_VERSION;
    Driver["semanticVersion"] = KELC_VERSION;
    if (!KelcRuleTable::GetGuideUrl().empty())
        Driver["informationUri"] = KelcRuleTable::GetGuideUrl();
    Driver["rules"] = MakeRules();

    Json Invocation;
    // Scripts with errors are results of a run that went well; a file that
    // could not be read or written is not.
    Invocation["executionSuccessful"] = iExitStatus != 2;
    Invocation["exitCode"] = iExitStatus;
    if (!m_Notifications.empty())
        Invocation["toolExecutionNotifications"] = m_Notifications;

    Json Run;
    Run["tool"]["driver"] = std::move(Driver);
    Run["invocations"] = Json::array({std::move(Invocation)});
    if (!m_sBaseUri.empty())
        Run["originalUriBaseIds"][s_pBaseId]["uri"] = m_sBaseUri;
    Run["columnKind"] = "unicodeCodePoints";
    Run["results"] = m_Results;

    Json Log;
    Log["$schema"] = s_pSchema;
    Log["version"] = "2.1.0";
    Log["runs"] = Json::array({std::move(Run)});
    // Messages may quote script bytes that are not valid UTF-8; with the default handler dump
    // would throw on them, while replace puts U+FFFD in their place and the log is still written.
    Write(Log.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    KelcDiagnosticPrinter::Finish(iExitStatus);
}
