// Compiles on several threads at once give what compiles one after another
// give: the same image bytes, the same map and the same diagnostics, for
// every test script. A compile keeps all of its state in its own context,
// and the catalogue all of them begin with is only read. (ThreadSanitizer
// runs this test too: scripts/test.)

#include "kelcompileoutput.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Everything a compile gives that a user can tell apart.
struct KelCompileResult
{
    std::string m_sImage;
    std::vector<uint8_t> m_Map;
    std::string m_sDiagnostics;

    bool operator==(const KelCompileResult&) const = default;
};

std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Contents;
    Contents << File.rdbuf();
    return Contents.str();
}

// sScratch: a file of the calling thread's own for the image's bytes.
KelCompileResult Compile(KelScriptCompiler& Compiler, const std::string& sName, const std::string& sSource,
                         const fs::path& Scratch)
{
    KelCompileInput Input;
    Input.m_sSourceName = sName;
    Input.m_Source = sSource;
    Input.m_bCollectSymbols = true;
    Input.m_bWarnings = true; // the warnings' state is the compile's too
    const KelCompileOutput Output = Compiler.CompileScript(Input);
    KelCompileResult Result;
    if (Output.m_pProgram)
    {
        // The image file's bytes, as the image writer writes them.
        std::FILE* pFile = std::fopen(Scratch.string().c_str(), "w+b");
        EXPECT_TRUE(pFile);
        if (pFile)
        {
            EXPECT_TRUE(Output.m_pProgram->SaveFixupable(pFile, Output.m_iNumberOfFunctionsInSymbolTable));
            std::rewind(pFile);
            char acBuffer[4096];
            for (size_t uiRead; (uiRead = std::fread(acBuffer, 1, sizeof acBuffer, pFile)) > 0;)
                Result.m_sImage.append(acBuffer, uiRead);
            std::fclose(pFile);
        }
        fs::remove(Scratch);
    }
    Result.m_Map = Output.m_Map;
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
    {
        Result.m_sDiagnostics += Diagnostic.m_sPrintedText + Diagnostic.m_sMessage + " ";
        Result.m_sDiagnostics += std::to_string(Diagnostic.m_Range.m_uiBegin) + "-" +
                                 std::to_string(Diagnostic.m_Range.m_uiEnd) + "\n";
        for (const KelDiagnosticNote& Note : Diagnostic.m_Notes)
            Result.m_sDiagnostics += "note: " + Note.m_sMessage + "\n";
    }
    return Result;
}
} // namespace

TEST(KelConcurrentCompile, EightThreadsGiveWhatOneAfterAnotherGives)
{
    std::vector<std::pair<std::string, std::string>> Scripts;
    for (const auto& Entry : fs::recursive_directory_iterator(KEL_TEST_SCRIPTS_DIR))
        if (Entry.is_regular_file() && Entry.path().extension() == ".kel")
            Scripts.emplace_back(Entry.path().filename().string(), ReadFile(Entry.path()));
    ASSERT_GE(Scripts.size(), 30u);

    const fs::path Folder = fs::temp_directory_path();
    auto Scratch = [&](int iThread) {
        return Folder / ("kelconcurrent-" + std::to_string(iThread) + "-" +
                         std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + ".bin");
    };
    std::vector<KelCompileResult> Expected;
    {
        KelScriptCompiler Compiler;
        for (const auto& [sName, sSource] : Scripts)
            Expected.push_back(Compile(Compiler, sName, sSource, Scratch(-1)));
    }
    size_t uiWithImage = 0;
    for (const KelCompileResult& Result : Expected)
        uiWithImage += Result.m_sImage.empty() ? 0 : 1;
    EXPECT_GT(uiWithImage, 10u);
    EXPECT_LT(uiWithImage, Scripts.size());

    // Every thread compiles every script, each starting at another one, so
    // that different scripts run at the same moment; half of the threads
    // reuse one compiler object, half make one for each compile.
    constexpr int ciThreads = 8;
    constexpr int ciRounds = 3;
    std::vector<std::vector<KelCompileResult>> Results(ciThreads);
    std::atomic<int> iReady = 0;
    std::vector<std::thread> Threads;
    for (int iThread = 0; iThread < ciThreads; ++iThread)
        Threads.emplace_back([&, iThread] {
            std::vector<KelCompileResult>& Mine = Results[static_cast<size_t>(iThread)];
            Mine.resize(Scripts.size());
            ++iReady;
            while (iReady < ciThreads)
                std::this_thread::yield();
            KelScriptCompiler Compiler;
            const fs::path MyScratch = Scratch(iThread);
            for (int iRound = 0; iRound < ciRounds; ++iRound)
                for (size_t i = 0; i < Scripts.size(); ++i)
                {
                    const size_t uiScript = (i + static_cast<size_t>(iThread) * 7) % Scripts.size();
                    const auto& [sName, sSource] = Scripts[uiScript];
                    if (iThread % 2 == 0)
                        Mine[uiScript] = Compile(Compiler, sName, sSource, MyScratch);
                    else
                    {
                        KelScriptCompiler Own;
                        Mine[uiScript] = Compile(Own, sName, sSource, MyScratch);
                    }
                }
        });
    for (std::thread& Thread : Threads)
        Thread.join();

    for (int iThread = 0; iThread < ciThreads; ++iThread)
        for (size_t i = 0; i < Scripts.size(); ++i)
            EXPECT_TRUE(Results[static_cast<size_t>(iThread)][i] == Expected[i])
                << "thread " << iThread << ", " << Scripts[i].first;
}
