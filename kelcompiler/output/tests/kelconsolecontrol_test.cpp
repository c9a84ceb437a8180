// Ctrl+C on Windows: there are no signals there, but the console sends a
// control event to every program attached to it, and KelCompiler must end
// on it as it ends on SIGINT elsewhere: no temporary file left behind, and
// each output either the older file, untouched, or the new one, complete,
// the image and the map of one run. The test gives the real KelCompiler a
// console of its own and sends the event as soon as a temporary output file
// shows up in the folder, that is while the outputs are being written. How
// the run then ends (its exit status) is the console's business.

#include "kelprogram.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
const fs::path s_Compiler = fs::absolute(KEL_COMPILER_PATH);
const fs::path s_Batcher = fs::absolute(KEL_BATCHER_PATH);

std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

bool IsImage(const std::string& sBytes)
{
    KelProgram Program;
    int32_t iTotalSize = 0;
    return Program.LoadFixupable(reinterpret_cast<const uint8_t*>(sBytes.data()), sBytes.size(), &iTotalSize) &&
           static_cast<size_t>(iTotalSize) == sBytes.size();
}

// A temporary output file of either program: ".kel<n>.tmp", ".kelbatch<n>.tmp".
bool HasTemporaryFile(const fs::path& Folder)
{
    WIN32_FIND_DATAA Found;
    const std::string sPattern = (Folder / ".kel*.tmp").string();
    HANDLE hFind = FindFirstFileA(sPattern.c_str(), &Found);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hFind);
    return true;
}

// Every folder entry, to show what a run left behind.
std::set<std::string> Entries(const fs::path& Folder)
{
    std::set<std::string> Names;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
        Names.insert(Entry.path().filename().string());
    return Names;
}

// Takes the event for this process, so that it goes on.
BOOL WINAPI KeepRunning(DWORD)
{
    return TRUE;
}

// This process gets a console of its own, which the compiler shares, and
// lets the event pass by itself. (By a handler: ignoring Ctrl+C outright
// would be inherited by the compiler.)
class KelConsoleControlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
        ASSERT_TRUE(SetConsoleCtrlHandler(KeepRunning, TRUE));
    }

    void SetUp() override
    {
        std::random_device Random;
        m_Folder = fs::temp_directory_path() / ("kelconsole" + std::to_string(Random()) + std::to_string(Random()));
        fs::create_directories(m_Folder);
    }

    void TearDown() override
    {
        std::error_code Error;
        fs::remove_all(m_Folder, Error);
    }

    fs::path m_Folder;
};

struct KelInterruptedRun
{
    bool m_bSent = false; // the event was sent while the run went on
    DWORD m_dwExitCode = 0;
};

// Starts the program in Folder, on the shared console, with no standard
// handles of use, and sends Ctrl+C to the console as soon as a temporary
// output file shows up there; then waits for the program's end.
KelInterruptedRun RunAndInterrupt(const fs::path& Program, const std::string& sArguments, const fs::path& Folder)
{
    SECURITY_ATTRIBUTES Inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE hNul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inheritable, OPEN_EXISTING,
                              0, nullptr);
    STARTUPINFOA Startup = {};
    Startup.cb = sizeof(Startup);
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = hNul;
    Startup.hStdOutput = hNul;
    Startup.hStdError = hNul;
    PROCESS_INFORMATION Process = {};
    std::string sCommandLine = "\"" + Program.string() + "\" " + sArguments;
    const std::string sFolder = Folder.string();
    const bool bStarted = CreateProcessA(nullptr, sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                         sFolder.c_str(), &Startup, &Process) != 0;
    EXPECT_TRUE(bStarted) << Program;
    if (!bStarted)
    {
        CloseHandle(hNul);
        return KelInterruptedRun{};
    }
    CloseHandle(hNul);

    KelInterruptedRun Run;
    while (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT)
    {
        if (HasTemporaryFile(Folder))
        {
            Run.m_bSent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
            break;
        }
    }
    WaitForSingleObject(Process.hProcess, INFINITE);
    GetExitCodeProcess(Process.hProcess, &Run.m_dwExitCode);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);

    return Run;
}

// A script of 300,000 statements (a few MB of image and map), so that the
// outputs take a while to write. They name no constant, which would make an
// atom of each, beyond the 65535 an image can address.
std::string LongScript()
{
    std::string sScript = "int n;\nint m;\n";
    for (int i = 0; i < 300000; ++i)
        sScript += "n = n + m;\n";
    return sScript;
}

TEST_F(KelConsoleControlTest, CtrlCWhileWritingLeavesWholeFilesOnly)
{
    {
        std::ofstream(m_Folder / "script.kel", std::ios::binary) << LongScript();
        std::ofstream(m_Folder / "script.bin", std::ios::binary) << "older image";
        std::ofstream(m_Folder / "script.map", std::ios::binary) << "older map";
    }
    const KelInterruptedRun Run = RunAndInterrupt(s_Compiler, "script.kel", m_Folder);
    const bool bSent = Run.m_bSent;
    const DWORD dwExitCode = Run.m_dwExitCode;

    // Whenever the event came, nothing but the three files is there.
    EXPECT_EQ(Entries(m_Folder), (std::set<std::string>{"script.bin", "script.kel", "script.map"}));
    const std::string sImage = ReadFile(m_Folder / "script.bin");
    const std::string sMap = ReadFile(m_Folder / "script.map");
    const bool bOlder = sImage == "older image" && sMap == "older map";
    // A new map has a 4-byte record for each instruction, several for each
    // of the 300,000 statements.
    const bool bNew = IsImage(sImage) && sMap.size() % 4 == 0 && sMap.size() > 300000 * 4;
    EXPECT_TRUE(bOlder || bNew) << "image of " << sImage.size() << " bytes, map of " << sMap.size() << " bytes";
    if (!bSent)
    {
        // It was done before a temporary file could be seen.
        EXPECT_EQ(dwExitCode, 0u);
        EXPECT_TRUE(bNew);
    }
}
} // namespace

namespace
{
// The batcher alike: a list of 100 files of 256 KiB, so that the archive of
// 25 MiB takes a while to pack. Afterwards the folder holds the files it
// held, and the archive is the older one or the whole new one: a 4-byte
// count, then each file's 4-byte size and bytes.
TEST_F(KelConsoleControlTest, CtrlCWhilePackingLeavesTheOlderArchiveOrTheWholeNewOne)
{
    constexpr int ciFiles = 100;
    constexpr size_t cuiFileSize = 256 * 1024;
    std::set<std::string> Expected = {"list.txt", "archive.bin"};
    {
        std::ofstream List(m_Folder / "list.txt", std::ios::binary);
        for (int i = 0; i < ciFiles; ++i)
        {
            const std::string sName = "f" + std::to_string(i) + ".dat";
            std::ofstream(m_Folder / sName, std::ios::binary) << std::string(cuiFileSize, static_cast<char>('a' + i % 26));
            List << sName << "\r\n";
            Expected.insert(sName);
        }
        std::ofstream(m_Folder / "archive.bin", std::ios::binary) << "older archive";
    }
    const KelInterruptedRun Run = RunAndInterrupt(s_Batcher, "list.txt archive.bin", m_Folder);

    EXPECT_EQ(Entries(m_Folder), Expected);
    const std::string sArchive = ReadFile(m_Folder / "archive.bin");
    const bool bOlder = sArchive == "older archive";
    const bool bNew = sArchive.size() == 4 + ciFiles * (4 + cuiFileSize) &&
                      sArchive.compare(0, 4, std::string("\x64\0\0\0", 4)) == 0 &&
                      sArchive.back() == static_cast<char>('a' + (ciFiles - 1) % 26);
    EXPECT_TRUE(bOlder || bNew) << "archive of " << sArchive.size() << " bytes";
    if (!Run.m_bSent)
    {
        EXPECT_EQ(Run.m_dwExitCode, 0u);
        EXPECT_TRUE(bNew);
    }
}
} // namespace
