// Every script at hand formatted: the scripts of the compiler's tests, the
// examples, the guide's examples and the fuzz corpus. A script formats, or it
// has a syntax error (then the compile fails and nothing changes). A
// formatted script compiles to the same image bytes and diagnostic codes as
// the source (compared here, apart from the formatter's own check), its
// edits turn the source into it, formatting it again changes nothing, its
// CR LF twin formats to its CR LF twin, and a range format followed by a
// whole format gives the whole format.

#include "kelformatter.h"
#include "kelguidereader.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct KelScriptFile
{
    std::string m_sName;
    std::string m_sText;
};

std::string ReadFile(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::vector<KelScriptFile> CollectScripts()
{
    const fs::path Root(KEL_SOURCE_DIR);
    std::vector<KelScriptFile> Scripts;
    for (const char* pFolder : {"kelcompiler/tests/scripts", "examples", "fuzz/corpus/compile"})
    {
        std::vector<fs::path> Paths;
        for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root / pFolder))
        {
            const std::string sExtension = Entry.path().extension().string();
            if (Entry.is_regular_file() && (sExtension == ".kel" || Entry.path().filename() == "example.txt"))
                Paths.push_back(Entry.path());
        }
        std::sort(Paths.begin(), Paths.end());
        for (const fs::path& Path : Paths)
            Scripts.push_back({fs::relative(Path, Root).generic_string(), ReadFile(Path)});
    }
    const KelGuideReader Guide(ReadFile(Root / "docs/guide.md"));
    for (const KelGuideExample& Example : Guide.GetExamples())
        Scripts.push_back({"docs/guide.md:" + std::to_string(Example.m_iLine), Example.m_sScript});
    return Scripts;
}

KelCompileOutput Compile(std::string_view Text)
{
    KelCompileInput Input;
    Input.m_sSourceName = "script.kel";
    Input.m_Source = Text;
    return KelScriptCompiler::Compile(Input);
}

// The image file's bytes, as KelCompiler writes them; empty without one.
std::string ImageBytes(const KelCompileOutput& Output)
{
    if (!Output.Succeeded())
        return std::string();
    std::FILE* pFile = std::tmpfile();
    EXPECT_NE(pFile, nullptr);
    if (!pFile)
        return std::string();
    EXPECT_TRUE(Output.m_pProgram->SaveFixupable(pFile, Output.m_iNumberOfFunctionsInSymbolTable));
    std::string sBytes;
    std::rewind(pFile);
    char acBlock[4096];
    size_t uiRead;
    while ((uiRead = std::fread(acBlock, 1, sizeof acBlock, pFile)) > 0)
        sBytes.append(acBlock, uiRead);
    std::fclose(pFile);
    return sBytes;
}

std::vector<int> Codes(const KelCompileOutput& Output)
{
    std::vector<int> Codes;
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
        Codes.push_back(Diagnostic.m_iCode);
    return Codes;
}

std::string ApplyEdits(const std::string& sSource, const std::vector<KelFormatEdit>& Edits)
{
    std::string sText;
    uint32_t uiAt = 0;
    for (const KelFormatEdit& Edit : Edits)
    {
        EXPECT_LE(uiAt, Edit.m_uiBegin);
        EXPECT_LE(Edit.m_uiBegin, Edit.m_uiEnd);
        sText.append(sSource, uiAt, Edit.m_uiBegin - uiAt);
        sText += Edit.m_sText;
        uiAt = Edit.m_uiEnd;
    }
    return sText + sSource.substr(uiAt);
}

std::string WithCrLf(const std::string& sText)
{
    std::string sTwin;
    for (const char c : sText)
        sTwin += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return sTwin;
}
}

TEST(KelFormatCorpus, EveryScriptFormatsWithoutChangingItsMeaning)
{
    const std::vector<KelScriptFile> Scripts = CollectScripts();
    ASSERT_GT(Scripts.size(), 100u);
    const KelFormatter Formatter;
    int iFormatted = 0;
    int iChanged = 0;
    int iLeft = 0;
    for (const KelScriptFile& Script : Scripts)
    {
        SCOPED_TRACE(Script.m_sName);
        const KelFormatResult Result = Formatter.Format("script.kel", Script.m_sText);
        const KelCompileOutput Source = Compile(Script.m_sText);
        ASSERT_NE(Result.m_eStatus, KelFormatStatus::NOT_VERIFIED);
        ASSERT_NE(Result.m_eStatus, KelFormatStatus::OUT_OF_MEMORY);
        if (Source.Succeeded())
        {
            EXPECT_NE(Result.m_eStatus, KelFormatStatus::SYNTAX_ERRORS);
        }
        if (!Result.IsFormatted())
        {
            // Left as it is, and only a script that does not compile (or one
            // nested deeper than the formatter goes).
            ++iLeft;
            EXPECT_EQ(Result.m_sText, Script.m_sText);
            EXPECT_TRUE(Result.m_Edits.empty());
            if (Result.m_eStatus == KelFormatStatus::SYNTAX_ERRORS)
            {
                // The compiler finds a syntax error too.
                EXPECT_TRUE(std::any_of(Source.m_Diagnostics.begin(), Source.m_Diagnostics.end(),
                                        [](const KelDiagnostic& D) { return D.m_iCode == 1 || D.m_iCode == 15; }));
            }
            continue;
        }
        ++iFormatted;
        iChanged += Result.IsChanged() ? 1 : 0;
        EXPECT_EQ(ApplyEdits(Script.m_sText, Result.m_Edits), Result.m_sText);
        const KelCompileOutput Formatted = Compile(Result.m_sText);
        EXPECT_EQ(ImageBytes(Formatted), ImageBytes(Source));
        EXPECT_EQ(Codes(Formatted), Codes(Source));

        const KelFormatResult Again = Formatter.Format("script.kel", Result.m_sText);
        EXPECT_TRUE(Again.IsFormatted());
        EXPECT_TRUE(Again.m_Edits.empty()) << Result.m_sText;
        EXPECT_EQ(Again.m_sText, Result.m_sText);

        if (Script.m_sText.find('\r') == std::string::npos && Script.m_sText.find('\n') != std::string::npos)
        {
            const KelFormatResult Twin = Formatter.Format("script.kel", WithCrLf(Script.m_sText));
            EXPECT_EQ(Twin.m_sText, WithCrLf(Result.m_sText));
        }

        // The whole text as a range is the whole format; a range around the
        // middle of the script, then a whole format, is the whole format.
        const uint32_t uiSize = static_cast<uint32_t>(Script.m_sText.size());
        EXPECT_EQ(Formatter.FormatRange("script.kel", Script.m_sText, 0, uiSize).m_sText, Result.m_sText);
        const KelFormatResult Part = Formatter.FormatRange("script.kel", Script.m_sText, uiSize / 3, uiSize / 2);
        EXPECT_TRUE(Part.IsFormatted());
        EXPECT_EQ(ApplyEdits(Script.m_sText, Part.m_Edits), Part.m_sText);
        EXPECT_EQ(Formatter.Format("script.kel", Part.m_sText).m_sText, Result.m_sText);
    }
    std::printf("%zu scripts: %d formatted (%d changed), %d left as they are\n", Scripts.size(), iFormatted, iChanged,
                iLeft);
}
