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
    std::string sCommandLine = "\"" + s_Compiler.string() + "\" script.kel";
    const std::string sFolder = m_Folder.string();
    ASSERT_TRUE(CreateProcessA(nullptr, sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, sFolder.c_str(),
                               &Startup, &Process))
        << s_Compiler;
    CloseHandle(hNul);

    bool bSent = false;
    while (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT)
    {
        if (HasTemporaryFile(m_Folder))
        {
            bSent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
            break;
        }
    }
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD dwExitCode = 0;
    GetExitCodeProcess(Process.hProcess, &dwExitCode);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);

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
