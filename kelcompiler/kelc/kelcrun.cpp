/*
 * Carries out one kelc run. Prepare names all outputs and refuses clashes before anything is
 * written, and it must succeed before Run, which relies on those names. Each script then goes
 * through CompileGuarded, WriteOutputs and FinishScript in that order, with a KelcCompiledScript
 * carrying its diagnostics, problem and status between them. With several jobs the first two steps
 * run on worker threads, while the calling thread does the printing in script order. Statuses are
 * combined by taking the larger, so the numeric order of the status constants matters.
 */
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
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace
{
// One spelling for every name of a file, existing or not, so that two
// names of one file compare equal.
std::string GetPlace(const std::string& sPath)
{
    std::error_code Error;
    const std::filesystem::path Path = KelUtf8Path::ToPath(sPath);
    // weakly_canonical resolves links in the part of the path that exists and only normalizes the
    // rest, so an output that is not there yet gets a place too. If it fails, the fallback works
    // on the text of the path alone.
    std::filesystem::path Place = std::filesystem::weakly_canonical(std::filesystem::absolute(Path, Error), Error);
    if (Error)
        Place = std::filesystem::absolute(Path, Error).lexically_normal();
    return KelUtf8Path::ToUtf8(Place);
}

#if !defined(_WIN32)
// The places of the run's files, one look at each name: the folders' own
// places are found once for all the names in them. A name that is a link
// takes the long way, which follows it.
class KelcPlaces
{
public:
    // The place of sPath and what its name is (links not followed; *pbFound
    // false when there is nothing of that name).
    std::string Find(const std::string& sPath, struct stat* pInfo, bool* pbFound)
    {
        *pbFound = lstat(sPath.c_str(), pInfo) == 0;
        // The path is split at its last slash: "src/guard.kel" gives the folder "src", "guard.kel"
        // gives ".", and "/guard.kel" gives "/".
        const size_t uiSlash = sPath.rfind('/');
        const std::string sLeaf = uiSlash == std::string::npos ? sPath : sPath.substr(uiSlash + 1);
        // An empty leaf, "." or ".." names a folder relative to the rest of the path, so appending
        // it to the folder's place would not give a single spelling.
        if ((*pbFound && S_ISLNK(pInfo->st_mode)) || sLeaf.empty() || sLeaf == "." || sLeaf == "..")
            return GetPlace(sPath);
        const std::string sFolder = uiSlash == std::string::npos ? "." : uiSlash == 0 ? "/" : sPath.substr(0, uiSlash);
        auto it = m_Folders.find(sFolder);
        if (it == m_Folders.end())
            it = m_Folders.emplace(sFolder, GetPlace(sFolder)).first;
        // The root's place already ends in a slash; adding another would make a spelling that
        // equals no other.
        return it->second.ends_with('/') ? it->second + sLeaf : it->second + "/" + sLeaf;
    }

private:
    // Maps a folder as it was spelled to its place. Two spellings of one folder make two entries
    // with the same value.
    std::map<std::string, std::string> m_Folders;
};
#endif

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

// The caller's printer stays first in m_Printers, because front() later receives messages that
// come too late for the SARIF log. The log's printer is given no stream; WriteSarifLog fetches its
// text instead.
KelcRun::KelcRun(const KelcOptions& Options, KelcDiagnosticPrinter& Printer) : m_Options(Options), m_Printers{&Printer}
{
    if (m_Options.m_bHasSarifOutput)
    {
        m_pSarifLog = KelcDiagnosticPrinter::Create(KelcDiagnosticFormat::SARIF, nullptr);
        m_Printers.push_back(m_pSarifLog.get());
    }
}

KelcRun::~KelcRun() = default;

// Finish must come before GetText so that the text is the completed log. A failure to write it is
// reported through the first printer only, as the log is closed by then, and it turns the run's
// status into m_ciTrouble.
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

// Fills m_Names with one entry per script, at the same index. Under --check it stays empty, which
// works because WriteOutputs returns before reading it.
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
    // Maps each place to its first user. Scripts are entered before any output, so an output that
    // lands on any of them is recognized, even on a script later in the list.
    std::map<std::string, Use> Uses;
#if !defined(_WIN32)
    // What each script's name leads to, for the output that would be the
    // script itself.
    struct KelcFileId
    {
        bool m_bFound = false;
        dev_t m_Device = 0;
        ino_t m_Inode = 0;
    };
    KelcPlaces Places;
    // An entry stays not found for standard input and for a script that does not exist, so its
    // zeros are never compared with a real file.
    std::vector<KelcFileId> ScriptIds(m_Options.m_Scripts.size());
    for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
    {
        if (IsStandardInput(m_Options.m_Scripts[i]))
            continue;
        struct stat Info;
        bool bFound = false;
        std::string sPlace = Places.Find(m_Options.m_Scripts[i], &Info, &bFound);
        // Find describes the link itself; stat follows it, so that the identity kept is that of
        // the file the link leads to.
        if (bFound && S_ISLNK(Info.st_mode))
            bFound = stat(m_Options.m_Scripts[i].c_str(), &Info) == 0;
        if (bFound)
            ScriptIds[i] = {true, Info.st_dev, Info.st_ino};
        // A script listed twice keeps its first entry and is no error at this point. Its outputs
        // then clash in the loop below, which refuses the run.
        Uses.try_emplace(std::move(sPlace), Use{i, true, m_Options.m_Scripts[i]});
    }
#else
    for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
        if (!IsStandardInput(m_Options.m_Scripts[i]))
            Uses.try_emplace(GetPlace(m_Options.m_Scripts[i]), Use{i, true, m_Options.m_Scripts[i]});
#endif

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
#if !defined(_WIN32)
            struct stat Info;
            bool bFound = false;
            std::string sPlace = Places.Find(sOutput, &Info, &bFound);
            if (bFound && S_ISLNK(Info.st_mode))
                bFound = stat(sOutput.c_str(), &Info) == 0;
            // Device and inode together identify a file, so this also catches an output that is a
            // hard link to its script, which has a different place.
            const bool bIsScript =
                bFound && ScriptIds[i].m_bFound && ScriptIds[i].m_Device == Info.st_dev && ScriptIds[i].m_Inode == Info.st_ino;
#else
            const bool bIsScript = !IsStandardInput(sScript) && KelOutputSet::IsSameFile(sScript, sOutput);
            std::string sPlace = GetPlace(sOutput);
#endif
            if (bIsScript)
            {
                rsError = "the output " + Quote(sOutput) + " of " + Quote(sScript) + " is the script itself";
                return false;
            }
            // Each output is entered as well, so later ones are checked against it. With
            // --out-dir, a/x.kel and b/x.kel both lead to x.bin in that folder, and the second is
            // refused.
            const auto [it, bNew] = Uses.try_emplace(std::move(sPlace), Use{i, false, sOutput});
            if (bNew)
                continue;
            // m_bInput is tested first because a script's entry carries an index too, which could
            // equal i and be mistaken for this script's own image.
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

// A manual or function table that cannot be written raises the status but does not stop the
// scripts from being compiled.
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
        // create_directories sets Error afresh, so whatever is_directory reported about a missing
        // folder does not count as a failure below.
        if (!std::filesystem::is_directory(Folder, Error))
            std::filesystem::create_directories(Folder, Error);
        if (Error)
        {
            ReportProblem(m_Options.m_sOutputFolder,
                          "cannot create the folder " + Quote(m_Options.m_sOutputFolder) + ": " + Error.message());
            // No script is compiled without the folder, but the code after the loop still runs, so
            // the printers are finished and the SARIF log is written.
            bCanWrite = false;
            iStatus = m_ciTrouble;
        }
    }
    if (bCanWrite)
    {
        // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
        // The count is then limited to the scripts: -j 8 with three scripts starts three jobs.
        // With no scripts it becomes 0, and the plain loop does nothing.
        size_t uiJobs = m_Options.m_iJobs > 0 ? static_cast<size_t>(m_Options.m_iJobs)
                                              : std::max(1u, std::thread::hardware_concurrency());
        uiJobs = std::min(uiJobs, m_Options.m_Scripts.size());
        if (uiJobs > 1)
            CompileOnThreads(uiJobs, iStatus);
        else
            for (size_t i = 0; i < m_Options.m_Scripts.size(); ++i)
            {
                KelcCompiledScript Script = CompileGuarded(i, m_Compiler);
                WriteOutputs(i, Script, m_SweptFolders);
                iStatus = std::max(iStatus, FinishScript(i, Script));
            }
    }
    // The log is written before the first printer finishes, because a failed write is reported
    // through that printer and changes the status it is given.
    if (m_pSarifLog)
        iStatus = WriteSarifLog(iStatus);
    m_Printers.front()->Finish(iStatus);
    return iStatus;
}

std::string KelcRun::GetScriptName(size_t uiScript) const
{
    // Standard input goes by the name --name gives it, or by "<stdin>".
    const std::string& sScript = m_Options.m_Scripts[uiScript];
    return !IsStandardInput(sScript)    ? sScript
           : m_Options.m_bHasProgramName ? m_Options.m_sProgramName
                                         : std::string(s_pStandardInputName);
}

// Prints nothing and changes no member, because several threads call it at once, each with its own
// Compiler. Everything found goes into the returned record for FinishScript to print.
KelcRun::KelcCompiledScript KelcRun::CompileScript(size_t uiScript, KelScriptCompiler& Compiler) const
{
    KelcCompiledScript Script;
    const bool bStandardInput = IsStandardInput(m_Options.m_Scripts[uiScript]);
    const std::string sScript = GetScriptName(uiScript);
    std::string sSource;
    std::string sError;
    if (bStandardInput ? !KelcSourceFile::ReadStandardInput(sSource, sError)
                       : !KelcSourceFile::Read(sScript, sSource, sError))
    {
        Script.m_bHasProblem = true;
        // Standard input is reported without a file name, which the JSON printer shows as null.
        Script.m_sProblemFile = bStandardInput ? std::string() : sScript;
        Script.m_sProblem =
            "cannot read " + (bStandardInput ? std::string("standard input") : Quote(sScript)) + ": " + sError;
        Script.m_iStatus = m_ciTrouble;
        return Script;
    }

    // Only the file name is stored in the image: src/guard.kel without --name is stored as
    // "guard.kel", while its diagnostics keep the whole path as given.
    KelCompileInput Input;
    // The name KelCompiler stores when it runs in the script's folder.
    Input.m_sSourceName = m_Options.m_bHasProgramName ? m_Options.m_sProgramName
                          : bStandardInput            ? sScript
                                                      : KelUtf8Path::ToUtf8(KelUtf8Path::ToPath(sScript).filename());
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = true;
    Input.m_bWarnings = m_Options.WantsWarnings();
    Script.m_Output = Compiler.CompileScript(Input);
    const KelCompileOutput& Output = Script.m_Output;

    // Each printer gets its own list, since columns are counted in that printer's unit and the
    // same diagnostic may have different positions.
    Script.m_Diagnostics.resize(m_Printers.size());
    bool bWarned = false; // a warning that fails the script (-Werror)
    if (!Output.m_Diagnostics.empty())
    {
        const KelLineIndex Lines(sSource);
        for (size_t uiPrinter = 0; uiPrinter < m_Printers.size(); ++uiPrinter)
            for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
            {
                if (Diagnostic.IsWarning() && !m_Options.IsWarningEnabled(Diagnostic.m_iCode))
                    continue;
                KelcLocatedDiagnostic& Located = Script.m_Diagnostics[uiPrinter].emplace_back(
                    KelcLocatedDiagnostic::Locate(sScript, Diagnostic, Lines, m_Printers[uiPrinter]->GetColumnUnit()));
                // Locate leaves this flag unset because it does not know the options. It has to be
                // set before printing, as the severity text and the GNU tag depend on it.
                Located.m_bWarningAsError = Located.m_bWarning && m_Options.IsWarningAnError(Diagnostic.m_iCode);
                bWarned = bWarned || Located.m_bWarningAsError;
            }
    }

    // The environment failing the compile (no memory for it) says nothing
    // of the script: its older outputs stay, as for a script that cannot be
    // read.
    if (Output.m_bScannerFatalError)
    {
        Script.m_bHasProblem = true;
        Script.m_sProblemFile = sScript;
        Script.m_sProblem = "cannot compile " + Quote(sScript) + ": " + Output.m_sFatalErrorMessage;
        Script.m_iStatus = m_ciTrouble;
    }
    else if (Output.m_bOutOfMemory)
    {
        Script.m_bHasProblem = true;
        Script.m_sProblemFile = sScript;
        Script.m_sProblem = "cannot compile " + Quote(sScript) + ": out of memory";
        Script.m_iStatus = m_ciTrouble;
    }
    else if (!Output.Succeeded() || bWarned)
        Script.m_iStatus = m_ciScriptErrors; // with -Werror a warning fails its script, as an error does
    return Script;
}

// Called on the thread that runs Run, in script order, so output from different scripts never
// mixes. Diagnostics come first, then the problem that stopped the script or its outputs.
int KelcRun::FinishScript(size_t uiScript, KelcCompiledScript& Script)
{
    const std::string sScript = GetScriptName(uiScript);
    // The second bound matters for a script that could not be read: it returned before its lists
    // were made, so there are none to print.
    for (size_t uiPrinter = 0; uiPrinter < m_Printers.size() && uiPrinter < Script.m_Diagnostics.size(); ++uiPrinter)
        for (const KelcLocatedDiagnostic& Diagnostic : Script.m_Diagnostics[uiPrinter])
            m_Printers[uiPrinter]->Report(Diagnostic);
    if (Script.m_bHasProblem)
    {
        ReportProblem(Script.m_sProblemFile, Script.m_sProblem);
        return Script.m_iStatus;
    }
    if (!Script.m_sOutputProblem.empty())
        ReportProblem(sScript, Script.m_sOutputProblem);
    return Script.m_iStatus;
}

// Stores a failure in Script instead of reporting it, since this may run on a worker thread while
// another script is being printed. rSwept belongs to the caller, and concurrent calls must not
// share one.
void KelcRun::WriteOutputs(size_t uiScript, KelcCompiledScript& Script,
                           std::vector<KelOutputFolderLock::KelFolderId>& rSwept) const
{
    // A script with a problem keeps its older outputs, because nothing is known about whether they
    // still match it. m_bOutputsDone turns a repeated call into a no-op.
    if (Script.m_bHasProblem || m_Options.m_bCheck || Script.m_bOutputsDone)
        return;
    Script.m_bOutputsDone = true;
    const std::string sScript = GetScriptName(uiScript);
    std::string sError;
    const KelcOutputNames& Names = m_Names[uiScript];
    try
    {
        // Script errors, including warnings turned into errors, remove the older image and map, so
        // a failed compile leaves no earlier result that looks current.
        if (Script.m_iStatus != m_ciCompiled)
        {
            if (!KelcScriptOutputs::RemoveOlder(Names, rSwept, sError))
            {
                Script.m_sOutputProblem = sError;
                Script.m_iStatus = m_ciTrouble;
            }
            return;
        }
        const KelCompileOutput& Output = Script.m_Output;
        if (!KelcScriptOutputs::Write(Names, *Output.m_pProgram, Output.m_iNumberOfFunctionsInSymbolTable,
                                      Output.m_Map, rSwept, sError))
        {
            Script.m_sOutputProblem = sError;
            Script.m_iStatus = m_ciTrouble;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Whatever was staged is gone; nothing has been replaced.
        Script.m_sOutputProblem = "cannot compile " + Quote(sScript) + ": out of memory";
        Script.m_iStatus = m_ciTrouble;
    }
    // The image and the map are on disk: their memory goes now, not when
    // the script's turn to be printed comes.
    Script.m_Output = KelCompileOutput();
}

// Turns running out of memory into an ordinary failed record. On a worker thread the exception
// would otherwise end the whole program, and the scripts after this one would never be tried.
KelcRun::KelcCompiledScript KelcRun::CompileGuarded(size_t uiScript, KelScriptCompiler& Compiler) const
{
    try
    {
        return CompileScript(uiScript, Compiler);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory outside the compile, which reports its own: the
        // script fails as one that ran out of memory in it, and its older
        // outputs stay.
        KelcCompiledScript Script;
        Script.m_bHasProblem = true;
        // The file is set first because the message on the next line is built from it.
        Script.m_sProblemFile = GetScriptName(uiScript);
        Script.m_sProblem = "cannot compile " + Quote(Script.m_sProblemFile) + ": out of memory";
        Script.m_iStatus = m_ciTrouble;
        return Script;
    }
}

// Workers take the next script, compile it and write its outputs, then leave the record in Done.
// The calling thread collects the records by index, so the printed order does not depend on which
// job finishes first.
void KelcRun::CompileOnThreads(size_t uiJobs, int& riStatus)
{
    const size_t uiScripts = m_Options.m_Scripts.size();
    // An empty slot means that script is not ready yet. The vector has its full size from the
    // start, so no slot moves while threads are using it.
    std::vector<std::optional<KelcCompiledScript>> Done(uiScripts);
    std::mutex Lock;
    std::condition_variable Ready;
    std::atomic<size_t> uiNext = 0;
    auto Work = [&] {
        KelScriptCompiler Compiler;
        // Each job sweeps each folder once (see KelOutputFolderLock).
        std::vector<KelOutputFolderLock::KelFolderId> Swept;
        // The atomic increment gives each index to one worker only. With three scripts and two
        // jobs, 0, 1 and 2 are handed out once each, and the values 3 and 4 end the two loops.
        for (size_t i; (i = uiNext++) < uiScripts;)
        {
            KelcCompiledScript Script = CompileGuarded(i, Compiler);
            // Compiling and writing happen before the lock is taken; holding it here would make
            // the jobs run one after another.
            WriteOutputs(i, Script, Swept);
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
        // The condition covers both a wake-up for some other script and a result that was stored
        // before the wait began.
        Ready.wait(Guard, [&] { return Done[i].has_value(); });
        KelcCompiledScript Script = std::move(*Done[i]);
        // Moving the value out leaves the optional filled, so the slot is emptied explicitly. The
        // lock is released before printing so that slow output does not hold up the workers.
        Done[i].reset();
        Guard.unlock();
        riStatus = std::max(riStatus, FinishScript(i, Script));
    }
    // The workers refer to this function's locals, so they must have ended before it returns;
    // destroying a thread that was not joined would also end the program.
    for (std::thread& Thread : Threads)
        Thread.join();
}

// Reports its own failure to all printers, so Run only has to merge the returned status.
// WriteFunctionTable follows the same pattern.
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
