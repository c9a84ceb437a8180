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
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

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
    {
        size_t uiJobs = m_Options.m_iJobs > 0 ? static_cast<size_t>(m_Options.m_iJobs)
                                              : std::max(1u, std::thread::hardware_concurrency());
        uiJobs = std::min(uiJobs, m_Options.m_Scripts.size());
        if (uiJobs > 1)
            CompileOnThreads(uiJobs, iStatus);
        else
            for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
            {
                KelcCompiledScript Script = CompileScript(i, m_Compiler);
                iStatus = std::max(iStatus, FinishScript(i, Script));
            }
    }
    m_Printer.Finish(iStatus);
    return iStatus;
}

KelcRun::KelcCompiledScript KelcRun::CompileScript(size_t uiScript, KelScriptCompiler& Compiler) const
{
    KelcCompiledScript Script;
    const std::string& sScript = m_Options.m_Scripts[uiScript];
    std::string sSource;
    std::string sError;
    if (!KelcSourceFile::Read(sScript, sSource, sError))
    {
        Script.m_bHasProblem = true;
        Script.m_sProblem = "cannot read " + Quote(sScript) + ": " + sError;
        Script.m_iStatus = m_ciTrouble;
        return Script;
    }

    KelCompileInput Input;
    // The name KelCompiler stores when it runs in the script's folder.
    Input.m_sSourceName =
        m_Options.m_bHasProgramName ? m_Options.m_sProgramName : std::filesystem::path(sScript).filename().string();
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = true;
    Script.m_Output = Compiler.CompileScript(Input);
    const KelCompileOutput& Output = Script.m_Output;

    if (!Output.m_Diagnostics.empty())
    {
        const KelLineIndex Lines(sSource);
        for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
            Script.m_Diagnostics.push_back(KelcLocatedDiagnostic::Locate(sScript, Diagnostic, Lines));
    }

    if (Output.m_bScannerFatalError)
    {
        Script.m_bHasProblem = true;
        Script.m_sProblem = "cannot compile " + Quote(sScript) + ": " + Output.m_sFatalErrorMessage;
        Script.m_iStatus = m_ciTrouble;
    }
    else if (Output.m_bOutOfMemory)
    {
        Script.m_bHasProblem = true;
        Script.m_sProblem = "cannot compile " + Quote(sScript) + ": out of memory";
        Script.m_iStatus = m_ciTrouble;
    }
    else if (!Output.Succeeded())
        Script.m_iStatus = m_ciScriptErrors;
    return Script;
}

int KelcRun::FinishScript(size_t uiScript, KelcCompiledScript& Script)
{
    const std::string& sScript = m_Options.m_Scripts[uiScript];
    for (const KelcLocatedDiagnostic& Diagnostic : Script.m_Diagnostics)
        m_Printer.Report(Diagnostic);
    if (Script.m_bHasProblem)
        m_Printer.ReportProblem(sScript, Script.m_sProblem);
    // A script that could not be read leaves its outputs as they are.
    if (Script.m_bHasProblem && Script.m_Diagnostics.empty() && !Script.m_Output.m_bScannerFatalError &&
        !Script.m_Output.m_bOutOfMemory)
        return Script.m_iStatus;

    const int iStatus = Script.m_iStatus;
    if (m_Options.m_bCheck)
        return iStatus;
    std::string sError;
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
    const KelCompileOutput& Output = Script.m_Output;
    if (!KelcScriptOutputs::Write(Names, *Output.m_pProgram, Output.m_iNumberOfFunctionsInSymbolTable, Output.m_Map,
                                  sError))
    {
        m_Printer.ReportProblem(sScript, sError);
        return m_ciTrouble;
    }
    return m_ciCompiled;
}

void KelcRun::CompileOnThreads(size_t uiJobs, int& riStatus)
{
    const size_t uiScripts = m_Options.m_Scripts.size();
    std::vector<std::optional<KelcCompiledScript>> Done(uiScripts);
    std::mutex Lock;
    std::condition_variable Ready;
    std::atomic<size_t> uiNext = 0;
    auto Work = [&] {
        KelScriptCompiler Compiler;
        for (size_t i; (i = uiNext++) < uiScripts;)
        {
            KelcCompiledScript Script;
            try
            {
                Script = CompileScript(i, Compiler);
            }
            catch (const std::exception& Error)
            {
                // Out of memory outside the compile, which reports its own:
                // the script fails as one that ran out of memory in it.
                Script = KelcCompiledScript();
                Script.m_bHasProblem = true;
                Script.m_sProblem = "cannot compile " + Quote(m_Options.m_Scripts[i]) + ": " +
                                    (dynamic_cast<const std::bad_alloc*>(&Error) ? "out of memory" : Error.what());
                Script.m_iStatus = m_ciTrouble;
                Script.m_Output.m_bOutOfMemory = true;
            }
            const std::lock_guard<std::mutex> Guard(Lock);
            Done[i] = std::move(Script);
            Ready.notify_all();
        }
    };
    std::vector<std::thread> Threads;
    for (size_t i = 0; i < uiJobs; ++i)
        Threads.emplace_back(Work);
    // In script order, as each is ready.
    for (size_t i = 0; i < uiScripts; ++i)
    {
        std::unique_lock<std::mutex> Guard(Lock);
        Ready.wait(Guard, [&] { return Done[i].has_value(); });
        KelcCompiledScript Script = std::move(*Done[i]);
        Done[i].reset();
        Guard.unlock();
        riStatus = std::max(riStatus, FinishScript(i, Script));
    }
    for (std::thread& Thread : Threads)
        Thread.join();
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
