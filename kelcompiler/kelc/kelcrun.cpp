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
#include "kelscriptcompiler.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace
{
// One spelling for every name of a file, existing or not, so that two
// names of one file compare equal.
std::string GetPlace(const std::string& sPath)
{
    std::error_code Error;
    std::filesystem::path Place = std::filesystem::weakly_canonical(std::filesystem::absolute(sPath, Error), Error);
    if (Error)
        Place = std::filesystem::absolute(sPath, Error).lexically_normal();
    return Place.string();
}

std::string Quote(const std::string& sName)
{
    return "'" + sName + "'";
}
}

KelcRun::KelcRun(const KelcOptions& Options, KelcDiagnosticPrinter& Printer) : m_Options(Options), m_Printer(Printer)
{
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
            if (KelOutputSet::IsSameFile(sScript, sOutput))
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
        if (!std::filesystem::is_directory(m_Options.m_sOutputFolder, Error))
            std::filesystem::create_directories(m_Options.m_sOutputFolder, Error);
        if (Error)
        {
            m_Printer.ReportProblem(m_Options.m_sOutputFolder, "cannot create the folder " +
                                                                   Quote(m_Options.m_sOutputFolder) + ": " +
                                                                   Error.message());
            bCanWrite = false;
            iStatus = m_ciTrouble;
        }
    }
    if (bCanWrite)
        for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
            iStatus = std::max(iStatus, CompileScript(i));
    m_Printer.Finish(iStatus);
    return iStatus;
}

int KelcRun::CompileScript(size_t uiScript)
{
    const std::string& sScript = m_Options.m_Scripts[uiScript];
    std::string sSource;
    std::string sError;
    if (!KelcSourceFile::Read(sScript, sSource, sError))
    {
        m_Printer.ReportProblem(sScript, "cannot read " + Quote(sScript) + ": " + sError);
        return m_ciTrouble;
    }

    KelCompileInput Input;
    // The name KelCompiler stores when it runs in the script's folder.
    Input.m_sSourceName =
        m_Options.m_bHasProgramName ? m_Options.m_sProgramName : std::filesystem::path(sScript).filename().string();
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = true;
    const KelCompileOutput Output = m_Compiler.CompileScript(Input);

    if (!Output.m_Diagnostics.empty())
    {
        const KelLineIndex Lines(sSource);
        for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
            m_Printer.Report(KelcLocatedDiagnostic::Locate(sScript, Diagnostic, Lines));
    }

    int iStatus = m_ciCompiled;
    if (Output.m_bScannerFatalError)
    {
        m_Printer.ReportProblem(sScript, "cannot compile " + Quote(sScript) + ": " + Output.m_sFatalErrorMessage);
        iStatus = m_ciTrouble;
    }
    else if (Output.m_bOutOfMemory)
    {
        m_Printer.ReportProblem(sScript, "cannot compile " + Quote(sScript) + ": out of memory");
        iStatus = m_ciTrouble;
    }
    else if (!Output.Succeeded())
        iStatus = m_ciScriptErrors;

    if (m_Options.m_bCheck)
        return iStatus;
    const KelcOutputNames& Names = m_Names[uiScript];
    if (iStatus != m_ciCompiled)
    {
        if (!KelcScriptOutputs::RemoveOlder(Names, sError))
        {
            m_Printer.ReportProblem(sScript, sError);
            return m_ciTrouble;
        }
        return iStatus;
    }
    if (!KelcScriptOutputs::Write(Names, *Output.m_pProgram, Output.m_iNumberOfFunctionsInSymbolTable, Output.m_Map,
                                  sError))
    {
        m_Printer.ReportProblem(sScript, sError);
        return m_ciTrouble;
    }
    return m_ciCompiled;
}

int KelcRun::WriteManual()
{
    std::string sProblem;
    if (KelManualFolderWriter::WriteManualFolder(m_Options.m_sManualFolder, sProblem))
        return m_ciCompiled;
    m_Printer.ReportProblem(m_Options.m_sManualFolder, sProblem);
    return m_ciTrouble;
}

int KelcRun::WriteFunctionTable()
{
    std::string sProblem;
    if (KelcFunctionTableWriter::Write(m_Options.m_sFunctionTable, sProblem))
        return m_ciCompiled;
    m_Printer.ReportProblem(m_Options.m_sFunctionTable, sProblem);
    return m_ciTrouble;
}
