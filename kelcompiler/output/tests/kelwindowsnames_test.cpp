// Every program with folder and file names that are no ANSI text, as a
// Windows user meets them: each real program started with a UTF-16 command
// line (CreateProcessW) in a folder whose name has blanks, umlauts and CJK
// characters; what it wrote is looked for by its UTF-16 name, and what it
// printed is UTF-8.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
struct KelWindowsRun
{
    DWORD m_dwExitCode = 0xFFFFFFFF;
    std::string m_sOut;
    std::string m_sErr;
};

std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& Path, const std::string& sBytes)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << sBytes;
}

// The program's console text with "\n" line ends.
std::string FromConsoleText(std::string sText)
{
    std::string sLines;
    for (size_t i = 0; i < sText.size(); ++i)
        if (!(sText[i] == '\r' && i + 1 < sText.size() && sText[i + 1] == '\n'))
            sLines += sText[i];
    return sLines;
}

std::string Le32(uint32_t uiValue)
{
    return {static_cast<char>(uiValue), static_cast<char>(uiValue >> 8), static_cast<char>(uiValue >> 16),
            static_cast<char>(uiValue >> 24)};
}

class KelWindowsNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t awTemp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, awTemp), 0u);
        const std::wstring sUnique = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        m_Root = fs::path(awTemp) / (L"kel names " + sUnique);
        // Blanks, umlauts and CJK characters: no ANSI code page holds them all.
        m_Folder = m_Root / L"Spiel \u00C4rger \u6F22\u5B57";
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        std::error_code Error;
        fs::remove_all(m_Root, Error);
    }

    // Runs sProgram with the arguments in the game folder, standard input
    // from sInput.
    KelWindowsRun Run(const char* pProgram, const std::vector<std::wstring>& Arguments,
                      const std::string& sInput = "") const
    {
        const fs::path In = m_Root / L"in", Out = m_Root / L"out", Err = m_Root / L"err";
        WriteFile(In, sInput);
        SECURITY_ATTRIBUTES Inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const auto Open = [&](const fs::path& Path, bool bWrite)
        {
            return CreateFileW(Path.c_str(), bWrite ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &Inherit,
                               bWrite ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        const HANDLE hIn = Open(In, false), hOut = Open(Out, true), hErr = Open(Err, true);
        STARTUPINFOW Startup = {};
        Startup.cb = sizeof(Startup);
        Startup.dwFlags = STARTF_USESTDHANDLES;
        Startup.hStdInput = hIn;
        Startup.hStdOutput = hOut;
        Startup.hStdError = hErr;
        std::wstring sCommandLine = L"\"" + fs::path(pProgram).wstring() + L"\"";
        for (const std::wstring& sArgument : Arguments)
            sCommandLine += L" \"" + sArgument + L"\"";
        PROCESS_INFORMATION Process = {};
        const bool bStarted = CreateProcessW(nullptr, sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                             m_Folder.c_str(), &Startup, &Process) != 0;
        CloseHandle(hIn);
        CloseHandle(hOut);
        CloseHandle(hErr);
        KelWindowsRun Result;
        EXPECT_TRUE(bStarted) << pProgram;
        if (!bStarted)
            return Result;
        WaitForSingleObject(Process.hProcess, INFINITE);
        GetExitCodeProcess(Process.hProcess, &Result.m_dwExitCode);
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
        Result.m_sOut = FromConsoleText(ReadFile(Out));
        Result.m_sErr = FromConsoleText(ReadFile(Err));
        return Result;
    }

    fs::path m_Root;
    fs::path m_Folder;
};

const char* const s_pGuard = "character Wache;\nWache = GetCharacterByName(\"Wache01\");\nWait(1.0);\n";
const char* const s_pBad = "int n;\nn = \"x\";\n";
const char* const s_pConversion = "error C0007: assign expression: cannot perform type conversion\n";
// The names as UTF-8 text, as the programs print and store them.
const std::string s_sGuard = "St\xC3\xA4" "dte\\w\xC3\xA4" "chter.kel";
const std::string s_sBad = "St\xC3\xA4" "dte\\Gr\xC3\xB6\xC3\x9F" "e.kel";

TEST_F(KelWindowsNamesTest, CompilersReadAndWriteFilesOfAnyName)
{
    WriteFile(m_Folder / L"St\u00E4dte" / L"w\u00E4chter.kel", s_pGuard);
    WriteFile(m_Folder / L"St\u00E4dte" / L"Gr\u00F6\u00DFe.kel", s_pBad);

    // KelCompiler: the outputs beside the script, the name as typed stored
    // in the image.
    const KelWindowsRun Compiled = Run(KEL_COMPILER_PATH, {L"St\u00E4dte\\w\u00E4chter.kel"});
    EXPECT_EQ(Compiled.m_sOut, "");
    const std::string sImage = ReadFile(m_Folder / L"St\u00E4dte" / L"w\u00E4chter.bin");
    EXPECT_EQ(sImage.substr(0, s_sGuard.size() + 1), s_sGuard + '\0');
    EXPECT_FALSE(ReadFile(m_Folder / L"St\u00E4dte" / L"w\u00E4chter.map").empty());
    const KelWindowsRun Failed = Run(KEL_COMPILER_PATH, {L"St\u00E4dte\\Gr\u00F6\u00DFe.kel"});
    EXPECT_EQ(Failed.m_sOut, s_sBad + "(2) : " + s_pConversion);
    EXPECT_FALSE(fs::exists(m_Folder / L"St\u00E4dte" / L"Gr\u00F6\u00DFe.bin"));

    // kelc: -o and --out-dir of any name; with the same program name the
    // same bytes as KelCompiler.
    const KelWindowsRun Kelc = Run(KEL_KELC_PATH, {L"--name", L"St\u00E4dte\\w\u00E4chter.kel", L"-o",
                                                   L"Ausgabe \u00F6\\w\u00E4chter \u540D.bin", L"St\u00E4dte\\w\u00E4chter.kel"});
    EXPECT_EQ(Kelc.m_dwExitCode, 2u) << "the folder does not exist";
    fs::create_directories(m_Folder / L"Ausgabe \u00F6");
    const KelWindowsRun Written = Run(KEL_KELC_PATH, {L"--name", L"St\u00E4dte\\w\u00E4chter.kel", L"-o",
                                                      L"Ausgabe \u00F6\\w\u00E4chter \u540D.bin", L"St\u00E4dte\\w\u00E4chter.kel"});
    EXPECT_EQ(Written.m_dwExitCode, 0u) << Written.m_sErr;
    EXPECT_EQ(ReadFile(m_Folder / L"Ausgabe \u00F6" / L"w\u00E4chter \u540D.bin"), sImage);
    EXPECT_EQ(ReadFile(m_Folder / L"Ausgabe \u00F6" / L"w\u00E4chter \u540D.map"),
              ReadFile(m_Folder / L"St\u00E4dte" / L"w\u00E4chter.map"));
    const KelWindowsRun OutDir = Run(KEL_KELC_PATH, {L"--out-dir", L"Neu \u00DC\\\u5B57", L"St\u00E4dte\\w\u00E4chter.kel"});
    EXPECT_EQ(OutDir.m_dwExitCode, 0u) << OutDir.m_sErr;
    EXPECT_TRUE(fs::exists(m_Folder / L"Neu \u00DC" / L"\u5B57" / L"w\u00E4chter.bin"));
    const KelWindowsRun Errors = Run(KEL_KELC_PATH, {L"--check", L"St\u00E4dte\\Gr\u00F6\u00DFe.kel"});
    EXPECT_EQ(Errors.m_dwExitCode, 1u);
    EXPECT_EQ(Errors.m_sErr, s_sBad + "(2,1) : " + s_pConversion);
    // A failed script removes its older outputs by their wide names too.
    WriteFile(m_Folder / L"St\u00E4dte" / L"Gr\u00F6\u00DFe.bin", "old");
    EXPECT_EQ(Run(KEL_KELC_PATH, {L"St\u00E4dte\\Gr\u00F6\u00DFe.kel"}).m_dwExitCode, 1u);
    EXPECT_FALSE(fs::exists(m_Folder / L"St\u00E4dte" / L"Gr\u00F6\u00DFe.bin"));

    // The manual into a folder of any name.
    const KelWindowsRun Manual = Run(KEL_KELC_PATH, {L"--manual", L"Handbuch \u00C4"});
    EXPECT_EQ(Manual.m_dwExitCode, 0u) << Manual.m_sErr;
    EXPECT_TRUE(fs::exists(m_Folder / L"Handbuch \u00C4" / L"index.htm"));
}

TEST_F(KelWindowsNamesTest, BatcherAndPackReadListsOfUtf8Names)
{
    WriteFile(m_Folder / L"St\u00E4dte" / L"w\u00E4chter.bin", "abc");
    WriteFile(m_Folder / L"H\u00F6hlen \u6F22" / L"t\u00FCr.bin", "de");
    // A list as an editor saves it: a byte order mark, UTF-8 names, CR LF.
    WriteFile(m_Folder / L"Liste \u00E4.txt", "\xEF\xBB\xBF" "St\xC3\xA4" "dte/w\xC3\xA4" "chter.bin\r\n"
                                              "H\xC3\xB6hlen \xE6\xBC\xA2\\t\xC3\xBCr.bin\r\n");
    const std::string sArchive = Le32(2) + Le32(3) + "abc" + Le32(2) + "de";

    const KelWindowsRun Batched = Run(KEL_BATCHER_PATH, {L"Liste \u00E4.txt", L"Archiv \u00F6 \u540D.bin"});
    EXPECT_EQ(Batched.m_sOut, "");
    EXPECT_EQ(Batched.m_dwExitCode, 0u);
    EXPECT_EQ(ReadFile(m_Folder / L"Archiv \u00F6 \u540D.bin"), sArchive);

    const KelWindowsRun Packed = Run(KEL_KELC_PATH, {L"--pack", L"Liste \u00E4.txt", L"Archiv \u00DC.bin"});
    EXPECT_EQ(Packed.m_dwExitCode, 0u) << Packed.m_sErr;
    EXPECT_EQ(ReadFile(m_Folder / L"Archiv \u00DC.bin"), sArchive);

    // A missing file is named as the list names it.
    WriteFile(m_Folder / L"Fehlt.txt", "St\xC3\xA4" "dte/fehlt \xC3\xA4.bin\n");
    const KelWindowsRun Missing = Run(KEL_BATCHER_PATH, {L"Fehlt.txt", L"Archiv \u00F6 \u540D.bin"});
    EXPECT_EQ(Missing.m_sOut, "ERROR : Could not open script file St\xC3\xA4" "dte/fehlt \xC3\xA4.bin\n");
    EXPECT_EQ(ReadFile(m_Folder / L"Archiv \u00F6 \u540D.bin"), sArchive);
    EXPECT_EQ(Run(KEL_KELC_PATH, {L"--pack", L"Fehlt.txt", L"Archiv \u00DC.bin"}).m_dwExitCode, 2u);
}

TEST_F(KelWindowsNamesTest, DisassemblerReadsImagesOfAnyName)
{
    WriteFile(m_Folder / L"St\u00E4dte" / L"w\u00E4chter.kel", s_pGuard);
    ASSERT_EQ(Run(KEL_KELC_PATH, {L"St\u00E4dte\\w\u00E4chter.kel"}).m_dwExitCode, 0u);
    const KelWindowsRun Listed = Run(KEL_DISASSEMBLER_PATH, {L"St\u00E4dte\\w\u00E4chter.bin", L"--map",
                                                             L"St\u00E4dte\\w\u00E4chter.map"});
    EXPECT_EQ(Listed.m_dwExitCode, 0u) << Listed.m_sErr;
    EXPECT_EQ(Listed.m_sOut.substr(0, 26), "image \"w\\xc3\\xa4chter.kel\"");
    // The listing shows the bytes of a name that are no ASCII as escapes.
    EXPECT_NE(Listed.m_sOut.find("\nmap \"St\\xc3\\xa4dte\\\\w\\xc3\\xa4chter.map\": 11 records\n"), std::string::npos)
        << Listed.m_sOut;
    const KelWindowsRun Missing = Run(KEL_DISASSEMBLER_PATH, {L"St\u00E4dte\\fehlt \u00E4.bin"});
    EXPECT_EQ(Missing.m_dwExitCode, 2u);
    EXPECT_EQ(Missing.m_sErr.substr(0, 38), "St\xC3\xA4" "dte\\fehlt \xC3\xA4.bin: cannot be opened");
}

TEST_F(KelWindowsNamesTest, LanguageServerAnswersOnTheFileUrisItIsGiven)
{
    // Percent-encoded as VS Code sends them, and as raw UTF-8.
    const std::string asUris[] = {"file:///c%3A/Spiel/St%C3%A4dte/w%C3%A4chter%20%E5%90%8D.kel",
                                  "file:///C:/Spiel/St\xC3\xA4" "dte/Gr\xC3\xB6\xC3\x9F" "e.kel"};
    std::string sInput;
    const auto Send = [&sInput](const std::string& sMessage)
    { sInput += "Content-Length: " + std::to_string(sMessage.size()) + "\r\n\r\n" + sMessage; };
    Send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"processId":null,"rootUri":null,"capabilities":{}}})");
    Send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    for (const std::string& sUri : asUris)
        Send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + sUri +
             R"(","languageId":"kel","version":1,"text":"int n;\nn = \"x\";\n"}}})");
    Send(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
    Send(R"({"jsonrpc":"2.0","method":"exit"})");
    const KelWindowsRun Served = Run(KEL_LANGUAGE_SERVER_PATH, {L"--stdio"}, sInput);
    EXPECT_EQ(Served.m_dwExitCode, 0u) << Served.m_sErr;
    // Each document's diagnostics come in a message of their own that names
    // the document by the very URI it was opened with.
    for (const std::string& sUri : asUris)
    {
        bool bFound = false;
        for (size_t uiAt = 0; (uiAt = Served.m_sOut.find("Content-Length: ", uiAt)) != std::string::npos;)
        {
            // (The header's CR LF pairs read as line feeds here.)
            const size_t uiBody = Served.m_sOut.find("\n\n", uiAt);
            ASSERT_NE(uiBody, std::string::npos);
            const size_t uiLength = std::stoul(Served.m_sOut.substr(uiAt + 16, uiBody - uiAt - 16));
            const std::string sBody = Served.m_sOut.substr(uiBody + 2, uiLength);
            if (sBody.find("textDocument/publishDiagnostics") != std::string::npos &&
                sBody.find(R"("uri":")" + sUri + "\"") != std::string::npos)
            {
                bFound = true;
                EXPECT_NE(sBody.find("C0007"), std::string::npos) << sBody;
            }
            uiAt = uiBody + 2 + uiLength;
        }
        EXPECT_TRUE(bFound) << sUri << "\n" << Served.m_sOut;
    }
}
}
