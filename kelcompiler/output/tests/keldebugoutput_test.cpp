// The debugger output channel on Windows, read as a debugger reads it: the
// test starts the real KelCompiler as the process it debugs and collects
// every OUTPUT_DEBUG_STRING_EVENT, while the program's standard output goes
// to a file. Every message the compiler prints must reach both, unchanged;
// standard output is a text-mode stream and ends its lines with CR LF.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Taken while the current folder is still the one the test started in, so
// that a name without a drive becomes a name with one.
const fs::path s_Compiler = fs::absolute(KEL_COMPILER_PATH);

class KelTestFolder
{
public:
    KelTestFolder()
    {
        std::random_device Random;
        m_Path = fs::temp_directory_path() / ("keldebugoutput" + std::to_string(Random()) + std::to_string(Random()));
        fs::create_directories(m_Path);
    }
    ~KelTestFolder()
    {
        std::error_code Error;
        fs::remove_all(m_Path, Error);
    }
    KelTestFolder(const KelTestFolder&) = delete;
    KelTestFolder& operator=(const KelTestFolder&) = delete;

    const fs::path& Path() const { return m_Path; }
    void Write(const std::string& sName, const std::string& sText) const
    {
        std::ofstream(m_Path / sName, std::ios::binary) << sText;
    }
    std::string Read(const std::string& sName) const
    {
        std::ifstream File(m_Path / sName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

private:
    fs::path m_Path;
};

struct KelDebuggedRun
{
    bool m_bStarted = false;
    DWORD m_dwExitCode = 0xFFFFFFFF;
    std::vector<std::string> m_DebugStrings; // one per OutputDebugStringA
    std::string m_sOutput;                   // standard output, bytes as written
};

// The text of one OUTPUT_DEBUG_STRING_EVENT, read from the debuggee's memory.
std::string ReadDebugString(HANDLE hProcess, const OUTPUT_DEBUG_STRING_INFO& Info)
{
    const size_t uiCharSize = Info.fUnicode ? 2 : 1;
    std::vector<char> Bytes(static_cast<size_t>(Info.nDebugStringLength) * uiCharSize);
    SIZE_T uiRead = 0;
    if (Bytes.empty() || !ReadProcessMemory(hProcess, Info.lpDebugStringData, Bytes.data(), Bytes.size(), &uiRead))
        return "<unreadable>";
    Bytes.resize(uiRead);
    if (Info.fUnicode)
        return "<UTF-16>";
    // The length counts the terminating zero.
    std::string sText(Bytes.begin(), Bytes.end());
    if (!sText.empty() && sText.back() == '\0')
        sText.pop_back();
    return sText;
}

// Runs KelCompiler with sArguments in Folder under this process as its
// debugger, standard output to stdout.txt there.
KelDebuggedRun RunUnderDebugger(const KelTestFolder& Folder, const std::string& sArguments)
{
    KelDebuggedRun Run;
    SECURITY_ATTRIBUTES Inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::string sOutputName = (Folder.Path() / "stdout.txt").string();
    HANDLE hOutput = CreateFileA(sOutputName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inheritable, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hOutput == INVALID_HANDLE_VALUE)
        return Run;

    STARTUPINFOA Startup = {};
    Startup.cb = sizeof(Startup);
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    Startup.hStdOutput = hOutput;
    Startup.hStdError = hOutput;
    PROCESS_INFORMATION Process = {};
    std::string sCommandLine = "\"" + s_Compiler.string() + "\"" + sArguments;
    const std::string sFolder = Folder.Path().string();
    Run.m_bStarted = CreateProcessA(nullptr, sCommandLine.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS,
                                    nullptr, sFolder.c_str(), &Startup, &Process) != 0;
    CloseHandle(hOutput);
    if (!Run.m_bStarted)
        return Run;

    for (bool bRunning = true; bRunning;)
    {
        DEBUG_EVENT Event = {};
        if (!WaitForDebugEvent(&Event, INFINITE))
            break;
        DWORD dwContinue = DBG_CONTINUE;
        switch (Event.dwDebugEventCode)
        {
        case OUTPUT_DEBUG_STRING_EVENT:
            Run.m_DebugStrings.push_back(ReadDebugString(Process.hProcess, Event.u.DebugString));
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            if (Event.u.CreateProcessInfo.hFile)
                CloseHandle(Event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (Event.u.LoadDll.hFile)
                CloseHandle(Event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is ours to pass; anything else is the
            // program's own to handle.
            if (Event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                dwContinue = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            Run.m_dwExitCode = Event.u.ExitProcess.dwExitCode;
            bRunning = false;
            break;
        default:
            break;
        }
        ContinueDebugEvent(Event.dwProcessId, Event.dwThreadId, dwContinue);
    }
    WaitForSingleObject(Process.hProcess, INFINITE);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    Run.m_sOutput = Folder.Read("stdout.txt");
    return Run;
}

std::string Joined(const std::vector<std::string>& Strings)
{
    std::string sAll;
    for (const std::string& sText : Strings)
        sAll += sText;
    return sAll;
}

// The text with every "\n" written as a text-mode stream writes it on
// Windows.
std::string WithCrLf(const std::string& sText)
{
    std::string sResult;
    for (char c : sText)
    {
        if (c == '\n')
            sResult += '\r';
        sResult += c;
    }
    return sResult;
}

struct KelDebugCase
{
    const char* pCase;
    const char* pScript;   // written as test.txt when not null
    const char* pArguments;
    const char* pMessages; // what both channels carry
};

// Messages of the command line, of the source and of the script's errors:
// each is printed once, so the channel carries it once. (The undeclared "m"
// of line 3 is reported with the line of the token that follows its
// statement, the end of the file after the last line end: line 4.)
const KelDebugCase s_aCases[] = {
    {"NoFilename", nullptr, "", "No filename supplied.\n"},
    {"FilenameTooShort", nullptr, " ab", "Filename too short.\n"},
    {"MissingSource", nullptr, " missing.txt", "missing.txt\nTamCompiler::Compile : file could not be opened\n"},
    {"ScriptErrors", "int n;\nn = \"text\";\nm = 1;\n", " test.txt",
     "test.txt(2) : error C0007: assign expression: cannot perform type conversion\n"
     "test.txt(4) : error C0001: 'm' : undeclared identifier\n"},
    {"CleanScriptPrintsNothing", "int n;\nn = 1;\n", " test.txt", ""},
};

class KelDebugOutputTest : public ::testing::TestWithParam<KelDebugCase>
{
};

TEST_P(KelDebugOutputTest, EveryMessageReachesTheDebuggerUnchanged)
{
    const KelDebugCase& Case = GetParam();
    KelTestFolder Folder;
    if (Case.pScript)
        Folder.Write("test.txt", Case.pScript);
    const KelDebuggedRun Run = RunUnderDebugger(Folder, Case.pArguments);
    ASSERT_TRUE(Run.m_bStarted) << s_Compiler;
    EXPECT_EQ(Run.m_dwExitCode, 0u);
    EXPECT_EQ(Joined(Run.m_DebugStrings), Case.pMessages);
    EXPECT_EQ(Run.m_sOutput, WithCrLf(Case.pMessages));
}

INSTANTIATE_TEST_SUITE_P(Runs, KelDebugOutputTest, ::testing::ValuesIn(s_aCases),
                         [](const ::testing::TestParamInfo<KelDebugCase>& Info) { return Info.param.pCase; });
} // namespace
