// Fuzz target: the formatter (KelFormatter, as kelfmt and the language
// server run it) on a script given as bytes.
//
// Besides any sanitizer report or internal check, a run fails when one of
// these promises is broken:
//   - The formatter never fails its own check (NOT_VERIFIED): what it makes
//     compiles as the source does.
//   - A script that compiles is formatted (unless it is nested deeper than
//     the formatter follows); a script it leaves for syntax errors has a
//     syntax error by the compiler too (code 1 or 15), and comes back as it
//     was, without edits.
//   - A formatted script: its edits change white space only and turn the
//     source into it; it compiles to the same image bytes and diagnostic
//     codes as the source (compared here apart from the formatter's own
//     check); formatting it again changes nothing, also with another indent
//     width; its CR LF twin formats to its CR LF twin.
//   - A range format changes white space only, and a whole format after it
//     gives the whole format.

#include "kelformatter.h"
#include "kelfuzzcheck.h"
#include "kelfuzzmemoryfile.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
const std::string g_sSourceName = "fuzz.kel";

KelCompileOutput Compile(std::string_view Text)
{
    KelCompileInput Input;
    Input.m_sSourceName = g_sSourceName;
    Input.m_Source = Text;
    return KelScriptCompiler::Compile(Input);
}

std::vector<uint8_t> ImageBytes(const KelCompileOutput& Output)
{
    if (!Output.Succeeded())
        return {};
    KelFuzzMemoryFile File;
    KEL_FUZZ_CHECK(Output.m_pProgram->SaveFixupable(File.GetStream(), Output.m_iNumberOfFunctionsInSymbolTable));
    return File.TakeBytes();
}

std::vector<int> Codes(const KelCompileOutput& Output)
{
    std::vector<int> Codes;
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
        Codes.push_back(Diagnostic.m_iCode);
    return Codes;
}

bool IsWhiteSpace(std::string_view Text)
{
    return Text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The edits, checked to change white space only, applied to the source.
std::string Apply(const std::string& sSource, const std::vector<KelFormatEdit>& Edits)
{
    std::string sText;
    uint32_t uiAt = 0;
    for (const KelFormatEdit& Edit : Edits)
    {
        KEL_FUZZ_CHECK(uiAt <= Edit.m_uiBegin && Edit.m_uiBegin <= Edit.m_uiEnd && Edit.m_uiEnd <= sSource.size());
        KEL_FUZZ_CHECK(IsWhiteSpace(std::string_view(sSource).substr(Edit.m_uiBegin, Edit.m_uiEnd - Edit.m_uiBegin)));
        KEL_FUZZ_CHECK(IsWhiteSpace(Edit.m_sText));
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    const std::string sSource(reinterpret_cast<const char*>(pData), uiSize);
    const KelFormatter Formatter;
    const KelFormatResult Result = Formatter.Format(g_sSourceName, sSource);
    KEL_FUZZ_CHECK(Result.m_eStatus != KelFormatStatus::NOT_VERIFIED);
    KEL_FUZZ_CHECK(Result.m_eStatus != KelFormatStatus::OUT_OF_MEMORY);
    const KelCompileOutput& Source = Result.m_Compile;
    if (!Result.IsFormatted())
    {
        KEL_FUZZ_CHECK(Result.m_sText == sSource && Result.m_Edits.empty());
        KEL_FUZZ_CHECK(!Source.Succeeded() || Result.m_eStatus == KelFormatStatus::NESTED_TOO_DEEPLY);
        if (Result.m_eStatus == KelFormatStatus::SYNTAX_ERRORS)
            KEL_FUZZ_CHECK(std::any_of(Source.m_Diagnostics.begin(), Source.m_Diagnostics.end(),
                                       [](const KelDiagnostic& D) { return D.m_iCode == 1 || D.m_iCode == 15; }));
        return 0;
    }

    KEL_FUZZ_CHECK(Apply(sSource, Result.m_Edits) == Result.m_sText);
    const KelCompileOutput Formatted = Compile(Result.m_sText);
    KEL_FUZZ_CHECK(ImageBytes(Formatted) == ImageBytes(Source));
    KEL_FUZZ_CHECK(Codes(Formatted) == Codes(Source));

    const KelFormatResult Again = Formatter.Format(g_sSourceName, Result.m_sText);
    KEL_FUZZ_CHECK(Again.IsFormatted() && Again.m_Edits.empty() && Again.m_sText == Result.m_sText);
    KelFormatOptions Narrow;
    Narrow.m_iIndentWidth = 2;
    const KelFormatResult Two = KelFormatter(Narrow).Format(g_sSourceName, sSource);
    KEL_FUZZ_CHECK(Two.IsFormatted());
    KEL_FUZZ_CHECK(KelFormatter(Narrow).Format(g_sSourceName, Two.m_sText).m_Edits.empty());

    // (A script without a line end keeps the default one.)
    if (sSource.find('\r') == std::string::npos && sSource.find('\n') != std::string::npos)
        KEL_FUZZ_CHECK(Formatter.Format(g_sSourceName, WithCrLf(sSource)).m_sText == WithCrLf(Result.m_sText));

    // A range chosen by the input's first bytes.
    const uint32_t uiLength = static_cast<uint32_t>(uiSize);
    const uint32_t uiBegin = uiSize > 0 ? pData[0] * uiLength / 256 : 0;
    const uint32_t uiEnd = uiSize > 1 ? std::max(uiBegin, pData[1] * uiLength / 256) : uiBegin;
    const KelFormatResult Part = Formatter.FormatRange(g_sSourceName, sSource, uiBegin, uiEnd);
    KEL_FUZZ_CHECK(Part.IsFormatted());
    KEL_FUZZ_CHECK(Apply(sSource, Part.m_Edits) == Part.m_sText);
    KEL_FUZZ_CHECK(Formatter.Format(g_sSourceName, Part.m_sText).m_sText == Result.m_sText);
    return 0;
}
