#include "kelcrun.h"

#include "kelcdiagnosticprinter.h"
#include "kelcfunctiontablewriter.h"
#include "kelclocateddiagnostic.h"
#include "kelcoptions.h"
#include "kelcscriptoutputs.h"
#include "kelcsourcefile.h"
#include "kellineindex.h"
#include "kelmanualfolderwriter.h"
#include "keloutputset.h"
#include "kelsafeoutputfile.h"
#include "kelutf8path.h"
#include "kelscriptcompiler.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

namespace
{
// One spelling for every name of a file, existing or not, so that two
// names of one file compare equal.
std::string GetPlace(const std::string& sPath)
{
    std::error_code Error;
    const std::filesystem::path Path = KelUtf8Path::ToPath(sPath);
    std::filesystem::path Place = std::filesystem::weakly_canonical(std::filesystem::absolute(Path, Error), Error);
    if (Error)
        Place = std::filesystem::absolute(Path, Error).lexically_normal();
    return KelUtf8Path::ToUtf8(Place);
}

std::string Quote(const std::string& sName)
{
    return "'" + sName + "'";
}

bool IsStandardInput(const std::string& sScript)
{
    return sScript == KelcOptions::m_cpStandardInput;
}

// What diagnostics call standard input when --name gives no name.
constexpr const char* s_pStandardInputName = "<stdin>";
}

KelcRun::KelcRun(const KelcOptions& Options, KelcDiagnosticPrinter& Printer) : m_Options(Options), m_Printers{&Printer}
{
    if (m_Options.m_bHasSarifOutput)
    {
        m_pSarifLog = KelcDiagnosticPrinter::Create(KelcDiagnosticFormat::SARIF, nullptr);
        m_Printers.push_back(m_pSarifLog.get());
    }
}

KelcRun::~KelcRun() = default;

int KelcRun::WriteSarifLog(int iStatus)
{
    m_pSarifLog->Finish(iStatus);
    KelSafeOutputFile File;
    if (File.Open(m_Options.m_sSarifOutput))
    {
        const std::string& sLog = m_pSarifLog->GetText();
        File.Write(sLog.data(), sLog.size());
        if (File.Commit())
            return iStatus;
    }
    m_Printers.front()->ReportProblem(m_Options.m_sSarifOutput,
                                      "cannot write the SARIF log " + Quote(m_Options.m_sSarifOutput));
    return m_ciTrouble;
}

void KelcRun::ReportProblem(const std::string& sFile, const std::string& sMessage)
{
    for (KelcDiagnosticPrinter* pPrinter : m_Printers)
        pPrinter->ReportProblem(sFile, sMessage);
}

bool KelcRun::Prepare(std::string& rsError)
{
    m_Names.clear();
    if (m_Options.m_bCheck)
        return true;

    // Who reads or writes each place: the scripts first.
    struct Use
    {
        size_t m_uiScript;
        bool m_bInput;
        std::string m_sName;
    };
    std::map<std::string, Use> Uses;
    for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
        if (!IsStandardInput(m_Options.m_Scripts[i]))
            Uses.try_emplace(GetPlace(m_Options.m_Scripts[i]), Use{i, true, m_Options.m_Scripts[i]});

    m_Names.resize(m_Options.m_Scripts.size());
    for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
    {
        const std::string& sScript = m_Options.m_Scripts[i];
        KelcOutputNames& Names = m_Names[i];
        if (!KelcOutputNames::Make(m_Options, sScript, Names, rsError))
            return false;
        std::vector<std::string> Outputs{Names.m_sImage};
        if (Names.m_bHasMap)
            Outputs.push_back(Names.m_sMap);
        for (const std::string& sOutput : Outputs)
        {
            if (!IsStandardInput(sScript) && KelOutputSet::IsSameFile(sScript, sOutput))
            {
                rsError = "the output " + Quote(sOutput) + " of " + Quote(sScript) + " is the script itself";
                return false;
            }
            const auto [it, bNew] = Uses.try_emplace(GetPlace(sOutput), Use{i, false, sOutput});
            if (bNew)
                continue;
            const Use& Earlier = it->second;
            if (Earlier.m_bInput)
                rsError = "the output " + Quote(sOutput) + " of " + Quote(sScript) + " would replace the script " +
                          Quote(Earlier.m_sName);
            else if (Earlier.m_uiScript == i)
                rsError = "the image and the map of " + Quote(sScript) + " would be one file " + Quote(sOutput);
            else
                rsError = Quote(m_Options.m_Scripts[Earlier.m_uiScript]) + " and " + Quote(sScript) +
                          " would both write " + Quote(sOutput);
            return false;
        }
    }
    return true;
}

int KelcRun::Run()
{
    int iStatus = m_ciCompiled;
    if (m_Options.m_bHasManualFolder)
        iStatus = std::max(iStatus, WriteManual());
    if (m_Options.m_bHasFunctionTable)
        iStatus = std::max(iStatus, WriteFunctionTable());

    bool bCanWrite = true;
    if (m_Options.m_bHasOutputFolder && !m_Options.m_bCheck && !m_Options.m_Scripts.empty())
    {
        std::error_code Error;
        const std::filesystem::path Folder = KelUtf8Path::ToPath(m_Options.m_sOutputFolder);
        if (!std::filesystem::is_directory(Folder, Error))
            std::filesystem::create_directories(Folder, Error);
        if (Error)
        {
            ReportProblem(m_Options.m_sOutputFolder,
                          "cannot create the folder " + Quote(m_Options.m_sOutputFolder) + ": " + Error.message());
            bCanWrite = false;
            iStatus = m_ciTrouble;
        }
    }
    if (bCanWrite)
        for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
        {
            // No memory for one script is that script's trouble: its older
            // outputs stay (whatever was staged goes) and the others are
            // compiled.
            int iScriptStatus = m_ciTrouble;
            try
            {
                iScriptStatus = CompileScript(i);
            }
            catch (const std::bad_alloc&)
            {
                ReportProblem(m_Options.m_Scripts[i], "cannot compile " + Quote(m_Options.m_Scripts[i]) + ": out of memory");
            }
            iStatus = std::max(iStatus, iScriptStatus);
        }
    if (m_pSarifLog)
        iStatus = WriteSarifLog(iStatus);
    m_Printers.front()->Finish(iStatus);
    return iStatus;
}

int KelcRun::CompileScript(size_t uiScript)
{
    const bool bStandardInput = IsStandardInput(m_Options.m_Scripts[uiScript]);
    // Standard input goes by the name --name gives it, or by "<stdin>".
    const std::string sScript = !bStandardInput             ? m_Options.m_Scripts[uiScript]
                                : m_Options.m_bHasProgramName ? m_Options.m_sProgramName
                                                              : std::string(s_pStandardInputName);
    std::string sSource;
    std::string sError;
    if (bStandardInput ? !KelcSourceFile::ReadStandardInput(sSource, sError)
                       : !KelcSourceFile::Read(sScript, sSource, sError))
    {
        ReportProblem(bStandardInput ? std::string() : sScript,
                                "cannot read " + (bStandardInput ? std::string("standard input") : Quote(sScript)) +
                                    ": " + sError);
        return m_ciTrouble;
    }

    KelCompileInput Input;
    // The name KelCompiler stores when it runs in the script's folder.
    Input.m_sSourceName = m_Options.m_bHasProgramName ? m_Options.m_sProgramName
                          : bStandardInput            ? sScript
                                                      : KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(sScript).filename());
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = true;
    const KelCompileOutput Output = KelScriptCompiler::Compile(Input);

    if (!Output.m_Diagnostics.empty())
    {
        const KelLineIndex Lines(sSource);
        for (KelcDiagnosticPrinter* pPrinter : m_Printers)
            for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
                pPrinter->Report(KelcLocatedDiagnostic::Locate(sScript, Diagnostic, Lines, pPrinter->GetColumnUnit()));
    }

    // The environment failing the compile (no memory for it) says nothing
    // of the script: its older outputs stay, as for a script that cannot be
    // read.
    if (Output.m_bScannerFatalError)
    {
        ReportProblem(sScript, "cannot compile " + Quote(sScript) + ": " + Output.m_sFatalErrorMessage);
        return m_ciTrouble;
    }
    if (Output.m_bOutOfMemory)
    {
        ReportProblem(sScript, "cannot compile " + Quote(sScript) + ": out of memory");
        return m_ciTrouble;
    }
    const int iStatus = Output.Succeeded() ? m_ciCompiled : m_ciScriptErrors;

    if (m_Options.m_bCheck)
        return iStatus;
    const KelcOutputNames& Names = m_Names[uiScript];
    if (iStatus != m_ciCompiled)
    {
        if (!KelcScriptOutputs::RemoveOlder(Names, m_SweptFolders, sError))
        {
            ReportProblem(sScript, sError);
            return m_ciTrouble;
        }
        return iStatus;
    }
    if (!KelcScriptOutputs::Write(Names, *Output.m_pProgram, Output.m_iNumberOfFunctionsInSymbolTable, Output.m_Map,
                                  m_SweptFolders, sError))
    {
        ReportProblem(sScript, sError);
        return m_ciTrouble;
    }
    return m_ciCompiled;
}

int KelcRun::WriteManual()
{
    std::string sProblem;
    if (KelManualFolderWriter::WriteManualFolder(m_Options.m_sManualFolder, sProblem))
        return m_ciCompiled;
    ReportProblem(m_Options.m_sManualFolder, sProblem);
    return m_ciTrouble;
}

int KelcRun::WriteFunctionTable()
{
    std::string sProblem;
    if (KelcFunctionTableWriter::Write(m_Options.m_sFunctionTable, sProblem))
        return m_ciCompiled;
    ReportProblem(m_Options.m_sFunctionTable, sProblem);
    return m_ciTrouble;
}
