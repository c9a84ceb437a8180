// The compile as a library: where each kind of diagnostic points, its notes,
// the symbols and references of a script, and that compiles leave nothing
// behind in the process.

#include "kelcompileoutput.h"
#include "kellineindex.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"
#include "kelsuggestion.h"

#include <gtest/gtest.h>

#include <array>

#include <malloc.h>
#if defined(_WIN32)
#include <stdexcept>
#endif

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
KelCompileOutput CompileText(const std::string& sSource, bool bCollectSymbols = false)
{
    KelCompileInput Input;
    Input.m_sSourceName = "t.kel";
    Input.m_Source = sSource;
    Input.m_bCollectSymbols = bCollectSymbols;
    return KelScriptCompiler::Compile(Input);
}

struct KelRangeCase
{
    const char* m_pName;
    std::string m_sSource;
    int m_iCode;            // the diagnostic looked at: the first of this code
    const char* m_pMessage;
    int m_iPrintedLine;
    uint32_t m_uiBegin, m_uiEnd;
    int m_iBeginLine, m_iBeginColumn, m_iEndLine, m_iEndColumn;
    size_t m_uiDiagnostics; // how many the compile gives in all
};

std::ostream& operator<<(std::ostream& Stream, const KelRangeCase& Case)
{
    return Stream << Case.m_pName;
}

// Offsets and columns counted by hand from the sources.
const KelRangeCase s_RangeCases[] = {
    // The parser notices the missing ";" at the "a" of line 3; the error
    // statement reports it at the ";" of that line.
    {"MissingSemicolon", "int a;\na = 1\na = 2;\n", 1, "syntax error: search lines above for syntax errors", 3,
     13, 14, 3, 1, 3, 2, 1},
    // An undeclared name is reported where the input ends, and points at itself.
    {"UndeclaredAtTheEnd", "character Guard;\nGaurd = Player;\n", 1, "'Gaurd' : undeclared identifier", 3, 17, 22, 2,
     1, 2, 6, 1},
    {"WastedAtTheNextName", "x;\ny;\n", 9, "'x' : wasted identifier", 2, 0, 1, 1, 1, 1, 2, 2},
    {"AssignmentWholeExpression", "int i;\ni = \"text\";\n", 7, "assign expression: cannot perform type conversion", 2,
     7, 17, 2, 1, 2, 11, 1},
    {"ArgumentOfTheWrongType", "Wait(1);\n", 2, "function argument 0 incorrect, expected FLOAT, found INT", 1, 5, 6, 1,
     6, 1, 7, 1},
    {"TooFewArgumentsTheCall", "Wait();\n", 10, "function has not enough arguments supplied", 1, 0, 6, 1, 1, 1, 7, 1},
    {"RedefinitionTheSecondName", "int a;\nint a;\n", 12, "'a' : redefinition", 2, 11, 12, 2, 5, 2, 6, 1},
    {"ComparisonTheOperatorsExpression", "int i;\nfloat f;\nif (i == f) i = 1;\n", 4,
     "comparison operator: different types", 3, 20, 26, 3, 5, 3, 11, 1},
    // The if is complete only when the token after its statement shows no
    // else follows: here the end of the input, on line 3.
    {"IfConditionTheCondition", "string s;\nif (s) s = s;\n", 5, "if statement: conditional is unsupported type", 3,
     14, 15, 2, 5, 2, 6, 1},
    // A block left open: the parser gives up at the end of the input.
    {"GiveUpWhereTheInputEnds", "int i;\n{ i = 1;\n", 1, "syntax error: search lines above for syntax errors", 3,
     16, 16, 3, 1, 3, 1, 1},
    // The error statement reports where the parser noticed the fault; the
    // block it throws its "}" away with stays open, and the give-up follows.
    {"NoticedAtTheToken", "int i;\n{ i = 1 2 } i = 3;\ni = 4;\n", 1,
     "syntax error: search lines above for syntax errors", 2, 15, 16, 2, 9, 2, 10, 2},
    // Offsets count the carriage returns that the scanner does not see.
    {"CarriageReturnsCounted", "int a;\r\nb;\r\n", 1, "'b' : undeclared identifier", 3, 8, 9, 2, 1, 2, 2, 1},
    // Columns count bytes: the "é" before the argument is two.
    {"ColumnsInBytes", "// \xC3\xA9\nWait(1);\n", 2, "function argument 0 incorrect, expected FLOAT, found INT", 2, 11,
     12, 2, 6, 2, 7, 1},
    // From the call's name to the argument too many; the first argument and
    // the count are wrong too.
    {"ElevenArgumentsTheCallSoFar", "D_Print(1,2,3,4,5,6,7,8,9,10,11);\n", 13,
     "function call has more than 10 arguments", 1, 0, 31, 1, 1, 1, 32, 3},
};

class KelDiagnosticRangeTest : public testing::TestWithParam<KelRangeCase>
{
};

TEST_P(KelDiagnosticRangeTest, PointsAtTheFault)
{
    const KelRangeCase& Case = GetParam();
    const KelCompileOutput Output = CompileText(Case.m_sSource);
    EXPECT_FALSE(Output.Succeeded());
    EXPECT_EQ(Output.m_Diagnostics.size(), Case.m_uiDiagnostics) << Output.GetPrintedText();
    const KelDiagnostic* pFound = nullptr;
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
        if (!pFound && Diagnostic.m_iCode == Case.m_iCode)
            pFound = &Diagnostic;
    ASSERT_NE(pFound, nullptr) << Output.GetPrintedText();
    EXPECT_EQ(pFound->m_sMessage, Case.m_pMessage);
    EXPECT_EQ(pFound->m_iPrintedLine, Case.m_iPrintedLine);
    char szCode[8];
    std::snprintf(szCode, sizeof szCode, "%04d", Case.m_iCode);
    EXPECT_EQ(pFound->m_sPrintedText, "t.kel(" + std::to_string(Case.m_iPrintedLine) + ") : error C" + szCode + ": " +
                                          Case.m_pMessage + "\n");
    const KelSourceRange& Range = pFound->m_Range;
    EXPECT_EQ(Range.m_uiBegin, Case.m_uiBegin);
    EXPECT_EQ(Range.m_uiEnd, Case.m_uiEnd);
    EXPECT_EQ(Range.m_iBeginLine, Case.m_iBeginLine);
    EXPECT_EQ(Range.m_iBeginColumn, Case.m_iBeginColumn);
    EXPECT_EQ(Range.m_iEndLine, Case.m_iEndLine);
    EXPECT_EQ(Range.m_iEndColumn, Case.m_iEndColumn);
}

INSTANTIATE_TEST_SUITE_P(EachKind, KelDiagnosticRangeTest, testing::ValuesIn(s_RangeCases),
                         [](const testing::TestParamInfo<KelRangeCase>& Info) { return Info.param.m_pName; });

// Every diagnostic of a script points at the token or the phrase where its
// own fault was found, also when faults follow each other closely: a syntax
// error within three tokens of the last error statement calls no hook of the
// parser, and once took the place of the syntax error before it. The line
// each prints stays the one KelCompiler prints.
struct KelConsecutiveCase
{
    const char* m_pName;
    std::string m_sSource;
    // One per diagnostic, in order: the printed line, then the range's line
    // and column at both ends.
    std::vector<std::array<int, 5>> m_Places;
};

const KelConsecutiveCase s_ConsecutiveCases[] = {
    // Built-in names where a declaration wants a new name.
    {"BuiltInNamesDeclared", "int Attack;\nint Wait;\nint Random;\n", {{1, 1, 5, 1, 11}, {2, 2, 5, 2, 9}, {3, 3, 5, 3, 11}}},
    {"EmptyLinesBetween", "int Wait;\n\n\n\nint Random;\n", {{1, 1, 5, 1, 9}, {5, 5, 5, 5, 11}}},
    {"AfterAMissingOperator", "int X;\nX = 1 2;\nint Wait;\n", {{2, 2, 7, 2, 8}, {3, 3, 5, 3, 9}}},
    {"ReservedWordsDeclared", "int default;\nint case;\n", {{1, 1, 5, 1, 12}, {2, 2, 5, 2, 9}}},
    // Two tokens after the last ";": the fault is the 4.
    {"TwoTokensAfterTheLast", "int X;\nX = 1 2;\n3 4;\n", {{2, 2, 7, 2, 8}, {3, 3, 3, 3, 4}}},
    // The ";" itself is the token that cannot be taken.
    {"AtTheSemicolon", "int;\nint;\n", {{1, 1, 4, 1, 5}, {2, 2, 4, 2, 5}}},
};

class KelConsecutiveFaultsTest : public testing::TestWithParam<KelConsecutiveCase>
{
};

TEST_P(KelConsecutiveFaultsTest, EachPointsAtItsOwnToken)
{
    const KelConsecutiveCase& Case = GetParam();
    const KelCompileOutput Output = CompileText(Case.m_sSource);
    EXPECT_FALSE(Output.Succeeded());
    ASSERT_EQ(Output.m_Diagnostics.size(), Case.m_Places.size()) << Output.GetPrintedText();
    for (size_t i = 0; i < Case.m_Places.size(); ++i)
    {
        const KelDiagnostic& Diagnostic = Output.m_Diagnostics[i];
        const std::array<int, 5>& Place = Case.m_Places[i];
        SCOPED_TRACE(testing::Message() << "diagnostic " << i);
        EXPECT_EQ(Diagnostic.m_sPrintedText, "t.kel(" + std::to_string(Place[0]) +
                                                 ") : error C0001: syntax error: search lines above for syntax errors\n");
        EXPECT_EQ(Diagnostic.m_Range.m_iBeginLine, Place[1]);
        EXPECT_EQ(Diagnostic.m_Range.m_iBeginColumn, Place[2]);
        EXPECT_EQ(Diagnostic.m_Range.m_iEndLine, Place[3]);
        EXPECT_EQ(Diagnostic.m_Range.m_iEndColumn, Place[4]);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, KelConsecutiveFaultsTest, testing::ValuesIn(s_ConsecutiveCases),
                         [](const testing::TestParamInfo<KelConsecutiveCase>& Info) { return Info.param.m_pName; });

TEST(KelScriptCompiler, CallsNestedTooDeeplyPointAtTheEleventhName)
{
    std::string sSource;
    for (int i = 0; i < 11; ++i)
        sSource += "Wait(";
    sSource += "1.0";
    sSource += std::string(11, ')') + ";\n";
    const KelCompileOutput Output = CompileText(sSource);
    const KelDiagnostic* pFound = nullptr;
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
        if (Diagnostic.m_iCode == 14)
            pFound = &Diagnostic;
    ASSERT_NE(pFound, nullptr) << Output.GetPrintedText();
    EXPECT_EQ(pFound->m_Range.m_uiBegin, 50u); // eleven "Wait(" of five bytes
    EXPECT_EQ(pFound->m_Range.m_uiEnd, 54u);
}

TEST(KelScriptCompiler, NotesNameTheSignatureTheFirstDeclarationAndTheLikelyName)
{
    const KelCompileOutput Argument = CompileText("Wait(1);\n");
    ASSERT_EQ(Argument.m_Diagnostics.size(), 1u);
    ASSERT_EQ(Argument.m_Diagnostics[0].m_Notes.size(), 1u);
    EXPECT_EQ(Argument.m_Diagnostics[0].m_Notes[0].m_sMessage, "'Wait' takes 1 argument: FLOAT Time");
    EXPECT_FALSE(Argument.m_Diagnostics[0].m_Notes[0].m_bHasRange);

    const KelCompileOutput Again = CompileText("int a;\nint a;\n");
    ASSERT_EQ(Again.m_Diagnostics.size(), 1u);
    ASSERT_EQ(Again.m_Diagnostics[0].m_Notes.size(), 1u);
    const KelDiagnosticNote& First = Again.m_Diagnostics[0].m_Notes[0];
    EXPECT_EQ(First.m_sMessage, "'a' is first declared here");
    ASSERT_TRUE(First.m_bHasRange);
    EXPECT_EQ(First.m_Range.m_uiBegin, 4u);
    EXPECT_EQ(First.m_Range.m_uiEnd, 5u);

    const KelCompileOutput Typo = CompileText("character Guard;\nGaurd = Player;\n");
    ASSERT_EQ(Typo.m_Diagnostics.size(), 1u);
    ASSERT_EQ(Typo.m_Diagnostics[0].m_Notes.size(), 1u);
    EXPECT_EQ(Typo.m_Diagnostics[0].m_Notes[0].m_sMessage, "did you mean 'Guard'?");

    // A built-in is a likely name too; a name far from every other has none.
    const KelCompileOutput Builtin = CompileText("Wiat = 1;\n");
    ASSERT_EQ(Builtin.m_Diagnostics.size(), 1u);
    ASSERT_EQ(Builtin.m_Diagnostics[0].m_Notes.size(), 1u);
    EXPECT_EQ(Builtin.m_Diagnostics[0].m_Notes[0].m_sMessage, "did you mean 'Wait'?");
    const KelCompileOutput Far = CompileText("Qzxvbnmlk = 1;\n");
    ASSERT_EQ(Far.m_Diagnostics.size(), 1u);
    EXPECT_TRUE(Far.m_Diagnostics[0].m_Notes.empty());

    // A literal's generated name is no name a script can write: it is never
    // suggested, however close ("intconst2" is the 2's).
    const KelCompileOutput Literal = CompileText("int n;\nn = 1 + 2;\nintconst2x = 3;\n");
    ASSERT_EQ(Literal.m_Diagnostics.size(), 1u);
    EXPECT_EQ(Literal.m_Diagnostics[0].m_sMessage, "'intconst2x' : undeclared identifier");
    EXPECT_TRUE(Literal.m_Diagnostics[0].m_Notes.empty());
}

TEST(KelSuggestion, EditDistanceWithSwaps)
{
    EXPECT_EQ(KelSuggestion::GetDistance("Guard", "Gaurd", 3), 1);
    EXPECT_EQ(KelSuggestion::GetDistance("Guard", "Guards", 3), 1);
    EXPECT_EQ(KelSuggestion::GetDistance("Guard", "guard", 3), 1);
    EXPECT_EQ(KelSuggestion::GetDistance("kitten", "sitting", 3), 3);
    EXPECT_GT(KelSuggestion::GetDistance("abcdefgh", "zz", 2), 2);
    // Short names allow one edit, longer ones more; ties go to the first.
    EXPECT_EQ(KelSuggestion::FindClosest("Cnt", {"Count", "Cat", "Cut"}), "Cat");
    EXPECT_EQ(KelSuggestion::FindClosest("Cnt", {"Count"}), "");
    EXPECT_EQ(KelSuggestion::FindClosest("Positon", {"Position"}), "Position");
}

TEST(KelScriptCompiler, SymbolsReferencesCallsAndTokens)
{
    // "int n;\n" is 7 bytes; then "n = Wait(1.5) + 2;\n" and "n = n;\n".
    const KelCompileOutput Output = CompileText("int n;\nn = Wait(1.5) + 2;\nn = n; // done\n", true);
    ASSERT_TRUE(Output.Succeeded()) << Output.GetPrintedText();
    const KelScriptSymbols& Symbols = Output.m_Symbols;

    const int iN = Symbols.Find("n");
    const int iWait = Symbols.Find("Wait");
    ASSERT_EQ(iN, 0); // the variables first
    ASSERT_GE(iWait, 0);
    EXPECT_EQ(Symbols.m_Symbols[0].m_eKind, KelScriptSymbolKind::VARIABLE);
    EXPECT_EQ(Symbols.m_Symbols[0].m_iDataType, 3); // INT
    ASSERT_TRUE(Symbols.m_Symbols[0].m_bHasDeclaration);
    EXPECT_EQ(Symbols.m_Symbols[0].m_Declaration.m_uiBegin, 4u);
    EXPECT_EQ(Symbols.m_Symbols[iWait].m_eKind, KelScriptSymbolKind::BUILT_IN_FUNCTION);
    EXPECT_EQ(Symbols.m_Symbols[iWait].m_iCatalogueIndex, 0);
    EXPECT_EQ(Symbols.Find("Player"), -1); // not named by the script

    struct KelSeen
    {
        int m_iSymbol;
        uint32_t m_uiBegin;
        bool m_bDeclaration;
        bool operator==(const KelSeen&) const = default;
    };
    std::vector<KelSeen> Seen;
    for (const KelScriptReference& Reference : Symbols.m_References)
        Seen.push_back({Reference.m_iSymbol, Reference.m_Range.m_uiBegin, Reference.m_bDeclaration});
    const std::vector<KelSeen> Expected = {
        {iN, 4, true}, {iN, 7, false}, {iWait, 11, false}, {iN, 26, false}, {iN, 30, false}};
    EXPECT_EQ(Seen, Expected);

    ASSERT_EQ(Symbols.m_Calls.size(), 1u);
    const KelScriptCall& Call = Symbols.m_Calls[0];
    EXPECT_EQ(Call.m_iSymbol, iWait);
    EXPECT_EQ(Call.m_Name.m_uiBegin, 11u);
    EXPECT_EQ(Call.m_OpenParenthesis.m_uiBegin, 15u);
    EXPECT_EQ(Call.m_CloseParenthesis.m_uiBegin, 19u);
    ASSERT_EQ(Call.m_Arguments.size(), 1u);
    EXPECT_EQ(Call.m_Arguments[0].m_uiBegin, 16u);
    EXPECT_EQ(Call.m_Arguments[0].m_uiEnd, 19u);

    // int n ; n = Wait ( 1.5 ) + 2 ; n = n ; // done
    std::vector<KelScriptTokenKind> Kinds;
    for (const KelScriptToken& Token : Symbols.m_Tokens)
        Kinds.push_back(Token.m_eKind);
    using K = KelScriptTokenKind;
    const std::vector<K> ExpectedKinds = {K::TYPE,     K::NAME,     K::OPERATOR, K::NAME,     K::OPERATOR,
                                          K::FUNCTION, K::OPERATOR, K::NUMBER,   K::OPERATOR, K::OPERATOR,
                                          K::NUMBER,   K::OPERATOR, K::NAME,     K::OPERATOR, K::NAME,
                                          K::OPERATOR, K::COMMENT};
    EXPECT_EQ(Kinds, ExpectedKinds);
    // The comment runs to the end of its line, without the line feed.
    EXPECT_EQ(Symbols.m_Tokens.back().m_Range.m_uiBegin, 33u);
    EXPECT_EQ(Symbols.m_Tokens.back().m_Range.m_uiEnd, 40u);
}

TEST(KelScriptCompiler, SymbolsOfAScriptWithErrorsAsFarAsItWasRead)
{
    const KelCompileOutput Output = CompileText("int a;\na = Wait(;\nMe = Player;\n", true);
    EXPECT_FALSE(Output.Succeeded());
    EXPECT_GE(Output.m_Symbols.Find("a"), 0);
    const int iMe = Output.m_Symbols.Find("Me");
    ASSERT_GE(iMe, 0);
    EXPECT_EQ(Output.m_Symbols.m_Symbols[iMe].m_eKind, KelScriptSymbolKind::PREDECLARED);
    EXPECT_FALSE(Output.m_Symbols.m_Symbols[iMe].m_bHasDeclaration);
}

TEST(KelScriptCompiler, SameBytesAsOftenAsItRuns)
{
    const std::string sSource = "int n;\nn = Wait(1.5) + 2;\n";
    const KelCompileOutput First = CompileText(sSource);
    const KelCompileOutput Second = CompileText(sSource, true);
    ASSERT_TRUE(First.Succeeded());
    ASSERT_TRUE(Second.Succeeded());
    EXPECT_EQ(First.m_Map, Second.m_Map);
    EXPECT_EQ(First.m_Map.size(), 9u * 4u); // nine instructions
    EXPECT_EQ(First.m_pProgram->m_iCodeSegmentSize, Second.m_pProgram->m_iCodeSegmentSize);
}

// An atom as an image stores it: its entry (with 0 for an offset) and its
// extra data.
static std::vector<uint8_t> StoredAtom(const KelVMAtom& Atom)
{
    std::vector<uint8_t> Bytes(KelVMAtom::m_ciStoredSize + static_cast<size_t>(Atom.GetFixupableExtraDataSize()));
    Atom.StoreFixupableEntry(Bytes.data(), 0);
    Atom.StoreFixupableExtraData(Bytes.data() + KelVMAtom::m_ciStoredSize);
    return Bytes;
}

// A source the caller keeps with a NUL after it is scanned where it is;
// any other is copied first. Both give the same compile, up to the last byte
// of the text: a literal, a name, an open string or comment at the very end,
// NUL bytes inside.
TEST(KelScriptCompiler, ReadsTheSourceInPlaceOrFromACopyAlike)
{
    const std::vector<std::string> Sources = {
        "", "float f;\nf = 1.5", "float f;\nf = 2.", "int n;\nn = 12", "int n;\nn", "string s;\ns = \"open",
        "int n; // the end", "int n; /* open", std::string("int n;\0n = 1;\n", 13), std::string("int\0", 4),
        "int n;\r\nn = 1;\r\n", "Wait(1.25);\nPrint(\"x\");\n"};
    for (const std::string& sSource : Sources)
    {
        for (bool bSymbols : {false, true})
        {
            KelCompileInput Input;
            Input.m_sSourceName = "t.kel";
            Input.m_Source = sSource;
            Input.m_bCollectSymbols = bSymbols;
            const KelCompileOutput Copied = KelScriptCompiler::Compile(Input);
            Input.m_bSourceEndsWithNul = true;
            const KelCompileOutput InPlace = KelScriptCompiler::Compile(Input);
            EXPECT_EQ(InPlace.GetPrintedText(), Copied.GetPrintedText()) << sSource;
            EXPECT_EQ(InPlace.m_Map, Copied.m_Map) << sSource;
            EXPECT_EQ(InPlace.Succeeded(), Copied.Succeeded()) << sSource;
            EXPECT_EQ(InPlace.m_Symbols.m_Tokens.size(), Copied.m_Symbols.m_Tokens.size()) << sSource;
            if (InPlace.Succeeded() && Copied.Succeeded())
            {
                const KelProgram& A = *InPlace.m_pProgram;
                const KelProgram& B = *Copied.m_pProgram;
                ASSERT_EQ(A.m_iCodeSegmentSize, B.m_iCodeSegmentSize) << sSource;
                EXPECT_TRUE(std::equal(A.m_pCodeSegment.get(), A.m_pCodeSegment.get() + A.m_iCodeSegmentSize,
                                       B.m_pCodeSegment.get()))
                    << sSource;
                ASSERT_EQ(A.m_DataTable.m_iDataSize, B.m_DataTable.m_iDataSize) << sSource;
                for (int i = 0; i < A.m_DataTable.m_iDataSize; ++i)
                    EXPECT_EQ(StoredAtom(*A.m_DataTable.GetAtomAt(i)), StoredAtom(*B.m_DataTable.GetAtomAt(i)))
                        << sSource << " atom " << i;
            }
        }
    }
}

// A caller that lends the compile its source's memory gets it back empty
// from a compile that no longer reads it: a script without any diagnostic,
// and nobody asking for its symbols or warnings. Everything the compile
// gives is the same as with a source it may not let go (the texts of names
// and literals are the symbol table's own); a compile that reports
// something keeps the source for the ranges.
TEST(KelScriptCompiler, LetsTheLentSourceGoOnlyWhenNothingReadsItAnyMore)
{
    struct KelReleaseCase
    {
        std::string m_sSource;
        bool m_bCollectSymbols;
        bool m_bWarnings;
        bool m_bReleased;
    };
    const std::string sClean = "string s;\ns = \"a long text of a literal\";\nPrint(s);\nint n;\nn = 7;\n";
    const KelReleaseCase Cases[] = {
        {sClean, false, false, true},
        {"int n;\r\nn = 1;\r\nPrint(\"crlf\");\r\n", false, false, true},
        {sClean, true, false, false},
        {sClean, false, true, false},
        {"int n;\nn = m;\n", false, false, false},       // an error: its range reads the source
        {"int n;\nint m;\nn = 1;\n", false, true, false}, // a warning (m unused) asked for
    };
    for (const KelReleaseCase& Case : Cases)
    {
        KelCompileInput Input;
        Input.m_sSourceName = "t.kel";
        Input.m_bCollectSymbols = Case.m_bCollectSymbols;
        Input.m_bWarnings = Case.m_bWarnings;
        Input.m_Source = Case.m_sSource;
        const KelCompileOutput Kept = KelScriptCompiler::Compile(Input);

        auto pLent = std::make_unique<char[]>(Case.m_sSource.size() + 1);
        std::copy(Case.m_sSource.begin(), Case.m_sSource.end(), pLent.get());
        Input.m_Source = std::string_view(pLent.get(), Case.m_sSource.size());
        Input.m_bSourceEndsWithNul = true;
        Input.m_ppReleasableSource = &pLent;
        const KelCompileOutput Lent = KelScriptCompiler::Compile(Input);

        EXPECT_EQ(pLent == nullptr, Case.m_bReleased) << Case.m_sSource;
        EXPECT_EQ(Lent.GetPrintedText(), Kept.GetPrintedText()) << Case.m_sSource;
        EXPECT_EQ(Lent.m_Map, Kept.m_Map) << Case.m_sSource;
        ASSERT_EQ(Lent.m_Diagnostics.size(), Kept.m_Diagnostics.size()) << Case.m_sSource;
        for (size_t i = 0; i < Lent.m_Diagnostics.size(); ++i)
            EXPECT_EQ(Lent.m_Diagnostics[i].m_Range.m_uiBegin, Kept.m_Diagnostics[i].m_Range.m_uiBegin);
        ASSERT_EQ(Lent.Succeeded(), Kept.Succeeded()) << Case.m_sSource;
        if (!Lent.Succeeded())
            continue;
        const KelProgram& A = *Lent.m_pProgram;
        const KelProgram& B = *Kept.m_pProgram;
        ASSERT_EQ(A.m_iCodeSegmentSize, B.m_iCodeSegmentSize);
        EXPECT_TRUE(std::equal(A.m_pCodeSegment.get(), A.m_pCodeSegment.get() + A.m_iCodeSegmentSize,
                               B.m_pCodeSegment.get()));
        ASSERT_EQ(A.m_DataTable.m_iDataSize, B.m_DataTable.m_iDataSize);
        for (int i = 0; i < A.m_DataTable.m_iDataSize; ++i)
            EXPECT_EQ(StoredAtom(*A.m_DataTable.GetAtomAt(i)), StoredAtom(*B.m_DataTable.GetAtomAt(i)))
                << Case.m_sSource << " atom " << i;
    }
}

// A float literal is rounded to the nearest double, then to the nearest
// float; past the largest float it is infinite. The literal's atom follows
// the variable's, after the catalogue, "Me" and "Player" (0 to 431).
TEST(KelScriptCompiler, FloatLiteralValues)
{
    const struct
    {
        std::string m_sLiteral;
        uint32_t m_uiBits;
    } Cases[] = {
        {"0.1", 0x3DCCCCCDu},                                          // 0.100000001490116...
        {"1.5", 0x3FC00000u},
        {"2.", 0x40000000u},
        {"0.0", 0x00000000u},
        {"340282346638528859811704183484516925440.0", 0x7F7FFFFFu}, // the largest float
        {"340282356779733661637539395458142568448.0", 0x7F800000u}, // half a unit above: infinity
        {"1" + std::string(400, '0') + ".", 0x7F800000u},             // past the double's range
        {"0." + std::string(400, '0') + "1", 0x00000000u},           // below it
        {"0.000000000000000000000000000000000000000000001", 0x00000001u}, // 1e-45: the least float
    };
    for (const auto& Case : Cases)
    {
        for (bool bInPlace : {false, true})
        {
            const std::string sSource = "float f;\nf = " + Case.m_sLiteral + ";\n";
            KelCompileInput Input;
            Input.m_sSourceName = "t.kel";
            Input.m_Source = sSource;
            Input.m_bSourceEndsWithNul = bInPlace;
            const KelCompileOutput Output = KelScriptCompiler::Compile(Input);
            ASSERT_TRUE(Output.Succeeded()) << Case.m_sLiteral << Output.GetPrintedText();
            ASSERT_EQ(Output.m_pProgram->m_DataTable.m_iDataSize, 434) << Case.m_sLiteral;
            EXPECT_EQ(Output.m_pProgram->m_DataTable.GetAtomAt(433)->GetRawBits(), Case.m_uiBits) << Case.m_sLiteral;
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// The bytes of the heap in use, as the C library's allocator counts them.
size_t HeapInUse()
{
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#elif defined(_WIN32)
    // Every block of the C runtime's heap, walked; those in use counted.
    size_t uiInUse = 0;
    _HEAPINFO Entry = {};
    int iStatus;
    while ((iStatus = _heapwalk(&Entry)) == _HEAPOK)
    {
        if (Entry._useflag == _USEDENTRY)
            uiInUse += Entry._size;
    }
    if (iStatus != _HEAPEND && iStatus != _HEAPEMPTY)
        throw std::runtime_error("the heap cannot be walked: " + std::to_string(iStatus));
    return uiInUse;
#endif
}
#endif

// Many compiles in one process neither keep memory nor change their
// outcome. The heap in use is read from the allocator, which the
// sanitizers replace.
TEST(KelScriptCompiler, HundredThousandCompilesKeepNoMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in quarantine; growth is measured without it";
#else
    const std::string sSource = "int n;\nstring s;\nn = Wait(1.5) + 2;\ns = \"text\";\nx = 1;\n";
    const std::string sExpected = CompileText(sSource, true).GetPrintedText();
    ASSERT_FALSE(sExpected.empty());
    size_t uiAfterWarmUp = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const KelCompileOutput Output = CompileText(sSource, (i & 1) != 0);
        if (Output.GetPrintedText() != sExpected)
            FAIL() << "compile " << i << " printed " << Output.GetPrintedText();
        if (i == 1000)
            uiAfterWarmUp = HeapInUse();
    }
    const size_t uiAtEnd = HeapInUse();
    // A compile that kept as little as a byte would have kept 99 KB by now.
    EXPECT_LE(uiAtEnd, uiAfterWarmUp + 64 * 1024) << "heap in use after 1,000 compiles " << uiAfterWarmUp
                                                   << ", after 100,000 " << uiAtEnd;
#endif
}

TEST(KelLineIndex, ColumnsInUtf16AndCharacters)
{
    // "aé𝄞b": a (1 byte), é (2 bytes, 1 unit), 𝄞 (4 bytes, 2 units), b.
    const std::string sText = "x\na\xC3\xA9\xF0\x9D\x84\x9E"
                              "b\r\nlast";
    const KelLineIndex Index(sText);
    EXPECT_EQ(Index.GetLineCount(), 3);
    EXPECT_EQ(Index.GetLine(2), 1);
    EXPECT_EQ(Index.GetLineText(1), "a\xC3\xA9\xF0\x9D\x84\x9E"
                                    "b");
    const uint32_t uiB = 2 + 1 + 2 + 4;
    EXPECT_EQ(Index.GetUtf16Column(uiB), 4);
    EXPECT_EQ(Index.GetCharacterColumn(uiB), 3);
    EXPECT_EQ(Index.GetOffsetOfUtf16(1, 4), uiB);
    EXPECT_EQ(Index.GetOffsetOfUtf16(1, 99), uiB + 1); // the end of the line, before its CR LF
    EXPECT_EQ(Index.GetOffsetOfUtf16(7, 0), sText.size());
    // A byte that starts no sequence counts one unit.
    const KelLineIndex Broken("\xFF\xFEz");
    EXPECT_EQ(Broken.GetUtf16Column(2), 2);
}
}
