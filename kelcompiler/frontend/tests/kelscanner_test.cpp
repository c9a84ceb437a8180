// Token-level tests of the scanner: ScanToken driven directly over sources
// given as bytes. Each case states the tokens the lexical rules make of the
// text, with the value a token carries and the line the counter shows right
// after the token was returned.

#include "keltestcontext.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelscannedsource.h"
#include "kelfunctionfiller.h"
#include "kelparser.h"
#include "kelscripttokensink.h"
#include "kelsymboltable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct KelToken
{
    int m_iCode = 0;
    std::string m_sText;       // ID, LEX_FUNCTION, STRING
    int m_iValue = 0;          // INT_CONST
    float m_fValue = 0.0f;     // FLOAT_CONST
    int m_iLine = 0;           // Ctx().m_iLineNumber after the token
    std::string m_sFunction;   // LEX_FUNCTION: the name of the symbol stored in the collector
    KelTextSpan m_Span;        // the scanner's last token span after the token
};

// Short names for the expectations.
constexpr int ERR = TOKEN_ERROR_TOKEN;
constexpr int ID = TOKEN_ID;
constexpr int INTC = TOKEN_INT_CONST;
constexpr int FLTC = TOKEN_FLOAT_CONST;
constexpr int STR = TOKEN_STRING;
constexpr int FUNC = TOKEN_LEX_FUNCTION;

std::string Describe(const std::vector<KelToken>& Tokens)
{
    std::string sResult;
    for (const KelToken& Token : Tokens)
    {
        sResult += std::to_string(Token.m_iCode);
        if (Token.m_iCode == ID || Token.m_iCode == STR || Token.m_iCode == FUNC)
            sResult += "'" + Token.m_sText + "'";
        else if (Token.m_iCode == INTC)
            sResult += "=" + std::to_string(Token.m_iValue);
        else if (Token.m_iCode == FLTC)
            sResult.append("=").append(std::to_string(Token.m_fValue));
        sResult.append("@").append(std::to_string(Token.m_iLine)).append(" ");
    }
    return sResult;
}

class KelScannerTest : public testing::Test
{
protected:
    KelCompileContext& Ctx() { return *m_Context; }

    // The next token of the source being scanned.
    int Next()
    {
        Ctx().m_Scanner.m_pValue = &m_Value;
        return ScanToken(Ctx());
    }

    // Fills the symbol table with the catalogue, "Me" and "Player", as a
    // compile does before it scans.
    void FillCatalogue()
    {
        Ctx().m_SymbolTable.Clear();
        m_Context.FillCatalogue();
    }

    // Every token of the source up to the end of the input. A function name
    // opens an argument list; it is closed again here, as the parser would.
    std::vector<KelToken> Scan(const std::string& sSource, int* pFinalLine = nullptr,
                               KelScriptTokenSink* pTokenList = nullptr)
    {
        Ctx().m_iLineNumber = 1;
        KelScannedSource Source(Ctx(), sSource, pTokenList);
        std::vector<KelToken> Tokens;
        for (int iCode = Next(); iCode != 0; iCode = Next())
        {
            KelToken Token;
            Token.m_iCode = iCode;
            Token.m_iLine = Ctx().m_iLineNumber;
            Token.m_Span = Ctx().m_Scanner.m_LastTokenSpan;
            if (iCode == STR)
            {
                Token.m_sText = m_Value.pString;
            }
            else if (iCode == ID)
            {
                // A name that has a symbol comes with it; only a new name brings its text.
                Token.m_sText = m_Value.name.pSymbol ? m_Value.name.pSymbol->GetName() : Ctx().m_Scanner.m_pNameText;
            }
            else if (iCode == FUNC)
            {
                EXPECT_EQ(m_Value.pString, nullptr);
                Token.m_sText = Ctx().m_PasserStack.GetCurrentPasser().GetSymbol()->GetName();
            }
            else if (iCode == INTC)
                Token.m_iValue = m_Value.iValue;
            else if (iCode == FLTC)
                Token.m_fValue = m_Value.fValue;
            if (iCode == FUNC)
            {
                EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 1) << "a function name opens one list";
                const KelSymbol* pSymbol = Ctx().m_PasserStack.GetCurrentPasser().GetSymbol();
                Token.m_sFunction = pSymbol && pSymbol->GetName() ? pSymbol->GetName() : "";
                Ctx().m_PasserStack.FinishArgumentList();
            }
            Tokens.push_back(Token);
        }
        if (pFinalLine)
            *pFinalLine = Ctx().m_iLineNumber;
        return Tokens;
    }

    // Token codes only.
    std::vector<int> Codes(const std::string& sSource)
    {
        std::vector<int> Result;
        for (const KelToken& Token : Scan(sSource))
            Result.push_back(Token.m_iCode);
        return Result;
    }

    KelTestContext m_Context;
    YYSTYPE m_Value{};
};

// ---------------------------------------------------------------- keywords

struct KelKeyword
{
    const char* m_pWord;
    int m_iCode;
};

const KelKeyword s_Keywords[] = {
    {"if", TOKEN_IF},
    {"else", TOKEN_ELSE},
    {"print", TOKEN_PRINT},
    {"input", TOKEN_INPUT},
    {"int", TOKEN_LEX_INT},
    {"float", TOKEN_LEX_FLOAT},
    {"string", TOKEN_LEX_STRING},
    {"while", TOKEN_LEX_WHILE},
    {"point", TOKEN_LEX_POINT},
    {"waypoint", TOKEN_LEX_WAYPOINT},
    {"character", TOKEN_LEX_CHARACTER},
    {"object", TOKEN_LEX_OBJECT},
    {"quaternion", TOKEN_LEX_QUATERNION},
    {"switch", TOKEN_LEX_SWITCH},
    {"case", TOKEN_LEX_CASE},
    {"default", TOKEN_LEX_DEFAULT},
};

TEST_F(KelScannerTest, KeywordsInTheirTwoFormsAndOtherwiseNames)
{
    // The token codes are those of the table, 258 to 299.
    EXPECT_EQ(TOKEN_ERROR_TOKEN, 258);
    EXPECT_EQ(TOKEN_IF, 259);
    EXPECT_EQ(TOKEN_ID, 274);
    EXPECT_EQ(TOKEN_LEX_FUNCTION, 278);
    EXPECT_EQ(TOKEN_LEX_WHILE, 282);
    EXPECT_EQ(TOKEN_LEX_COMMA, 293);
    EXPECT_EQ(TOKEN_LEX_DEFAULT, 299);

    for (const KelKeyword& Keyword : s_Keywords)
    {
        const std::string sLower = Keyword.m_pWord;
        std::string sCapital = sLower;
        sCapital[0] = static_cast<char>(sCapital[0] - 'a' + 'A');
        std::string sUpper = sLower;
        for (char& c : sUpper)
            c = static_cast<char>(c - 'a' + 'A');
        std::string sSecondCapital = sLower;
        sSecondCapital[1] = static_cast<char>(sSecondCapital[1] - 'a' + 'A');

        SCOPED_TRACE(sLower);
        EXPECT_EQ(Codes(sLower), std::vector<int>{Keyword.m_iCode});
        EXPECT_EQ(Codes(sCapital), std::vector<int>{Keyword.m_iCode});
        // Every other mix of cases, and longer words, are names.
        for (const std::string& sName : {sUpper, sSecondCapital, sLower + "x", sCapital + "_", sLower + "1", "_" + sLower})
        {
            const std::vector<KelToken> Tokens = Scan(sName);
            ASSERT_EQ(Tokens.size(), 1u) << sName;
            EXPECT_EQ(Tokens[0].m_iCode, ID) << sName;
            EXPECT_EQ(Tokens[0].m_sText, sName);
        }
    }

    // The examples: iffy, integer and Int3 are names; "int" followed by a
    // separator is the keyword.
    EXPECT_EQ(Describe(Scan("iffy integer Int3 If(")), "274'iffy'@1 274'integer'@1 274'Int3'@1 259@1 270@1 ");
}

// ---------------------------------------------------------------- operators

TEST_F(KelScannerTest, EveryOperatorAndPunctuationToken)
{
    const struct
    {
        const char* m_pText;
        std::vector<int> m_Codes;
    } Cases[] = {
        {"==", {TOKEN_EQUAL}},
        {"+", {TOKEN_CONCAT}},
        {"-", {TOKEN_LEX_MINUS}},
        {"/", {TOKEN_LEX_DIVIDE}},
        {"*", {TOKEN_LEX_MULTIPLY}},
        {">=", {TOKEN_LEX_MORETHANOREQUAL}},
        {"<=", {TOKEN_LEX_LESSTHANOREQUAL}},
        {">", {TOKEN_LEX_MORETHAN}},
        {"<", {TOKEN_LEX_LESSTHAN}},
        {"!=", {TOKEN_LEX_NOTEQUAL}},
        {"=", {TOKEN_ASSIGN}},
        {";", {TOKEN_END_STMT}},
        {"(", {TOKEN_OPEN_PAR}},
        {")", {TOKEN_CLOSE_PAR}},
        {"{", {TOKEN_BEGIN_CS}},
        {"}", {TOKEN_END_CS}},
        {"!", {TOKEN_LEX_NOT}},
        {"&&", {TOKEN_LEX_AND}},
        {"||", {TOKEN_LEX_OR}},
        {",", {TOKEN_LEX_COMMA}},
        // Longest match and the cases of the rules.
        {"= =", {TOKEN_ASSIGN, TOKEN_ASSIGN}},
        {"=>", {TOKEN_ASSIGN, TOKEN_LEX_MORETHAN}},
        {"<>", {TOKEN_LEX_LESSTHAN, TOKEN_LEX_MORETHAN}},
        {"!!", {TOKEN_LEX_NOT, TOKEN_LEX_NOT}},
        {"===", {TOKEN_EQUAL, TOKEN_ASSIGN}},
        {"!==", {TOKEN_LEX_NOTEQUAL, TOKEN_ASSIGN}},
        {"<==", {TOKEN_LEX_LESSTHANOREQUAL, TOKEN_ASSIGN}},
        {">>=", {TOKEN_LEX_MORETHAN, TOKEN_LEX_MORETHANOREQUAL}},
        {"*/", {TOKEN_LEX_MULTIPLY, TOKEN_LEX_DIVIDE}},
        {"/ /", {TOKEN_LEX_DIVIDE, TOKEN_LEX_DIVIDE}},
        {"--", {TOKEN_LEX_MINUS, TOKEN_LEX_MINUS}},
        {"+=", {TOKEN_CONCAT, TOKEN_ASSIGN}},
        // A lone "&" or "|" is no operator.
        {"&", {ERR}},
        {"|", {ERR}},
        {"& &", {ERR, ERR}},
        {"&|", {ERR, ERR}},
        {"&&&", {TOKEN_LEX_AND, ERR}},
        {"|||", {TOKEN_LEX_OR, ERR}},
        {"&&||", {TOKEN_LEX_AND, TOKEN_LEX_OR}},
        // Adjacent tokens need no separator.
        {"a+b", {ID, TOKEN_CONCAT, ID}},
        {"(a==b)", {TOKEN_OPEN_PAR, ID, TOKEN_EQUAL, ID, TOKEN_CLOSE_PAR}},
        {"x=-1;", {ID, TOKEN_ASSIGN, TOKEN_LEX_MINUS, INTC, TOKEN_END_STMT}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Codes(Case.m_pText), Case.m_Codes) << Case.m_pText;
}

TEST_F(KelScannerTest, CharactersThatStartNoTokenAreErrorTokens)
{
    // Each of these is one ERROR_TOKEN; the name after it shows that scanning
    // goes on right behind it.
    const std::string sSingles = std::string("#$%':?@[]\\^`~.") + '\r' + '\f' + '\v' + '\x01' + '\x1b' + '\x7f' +
                                 '\x80' + '\xa0' + '\xff' + '\0' + '\x1a';
    for (char c : sSingles)
    {
        const std::string sSource = std::string("a") + c + "b";
        EXPECT_EQ(Describe(Scan(sSource)), "274'a'@1 258@1 274'b'@1 ") << "byte " << static_cast<int>(static_cast<unsigned char>(c));
    }
    // A tab, a blank and a newline only separate.
    EXPECT_EQ(Describe(Scan("a\tb c\nd")), "274'a'@1 274'b'@1 274'c'@1 274'd'@2 ");
    // Byte 26 does not end the input.
    EXPECT_EQ(Describe(Scan(std::string("a\x1a") + "\nb")), "274'a'@1 258@1 274'b'@2 ");
}

// ---------------------------------------------------------------- numbers

TEST_F(KelScannerTest, NumberEdgeCases)
{
    // 007 is 7; 2147483648 wraps to -2147483648; 4294967296 is 2^32, which
    // wraps to 0, and 4294967301 to 5.
    EXPECT_EQ(Describe(Scan("007 0 2147483647 2147483648 4294967296 4294967301")),
              "276=7@1 276=0@1 276=2147483647@1 276=-2147483648@1 276=0@1 276=5@1 ");

    // 12. is a float; .5 is a lone point and the integer 5; 1e5 is the
    // integer 1 and the name e5; 1.2.3 is the float 1.2, a point, the integer
    // 3; -5 is a minus and the integer 5; 12abc is 12 and the name abc.
    std::vector<KelToken> Tokens = Scan("12. .5 1e5 1.2.3 -5 12abc 5.25 1..");
    const std::vector<int> Expected = {FLTC, ERR, INTC, INTC, ID, FLTC, ERR, INTC, TOKEN_LEX_MINUS, INTC, INTC, ID, FLTC, FLTC, ERR};
    ASSERT_EQ(Tokens.size(), Expected.size()) << Describe(Tokens);
    for (size_t i = 0; i < Expected.size(); ++i)
        EXPECT_EQ(Tokens[i].m_iCode, Expected[i]) << i;
    EXPECT_EQ(Tokens[0].m_fValue, 12.0f);
    EXPECT_EQ(Tokens[2].m_iValue, 5);
    EXPECT_EQ(Tokens[3].m_iValue, 1);
    EXPECT_EQ(Tokens[4].m_sText, "e5");
    EXPECT_EQ(Tokens[5].m_fValue, 1.2f);
    EXPECT_EQ(Tokens[7].m_iValue, 3);
    EXPECT_EQ(Tokens[9].m_iValue, 5);
    EXPECT_EQ(Tokens[10].m_iValue, 12);
    EXPECT_EQ(Tokens[11].m_sText, "abc");
    EXPECT_EQ(Tokens[12].m_fValue, 5.25f);
    EXPECT_EQ(Tokens[13].m_fValue, 1.0f); // "1." and then the second point alone

    // The value is the decimal text taken to double precision and then to
    // the nearest single: 0.1 is 0.1f, 16777217. (2^24 + 1, halfway between
    // two singles) rounds to the even 16777216, and 007.50 is 7.5.
    Tokens = Scan("0.1 16777217. 007.50");
    ASSERT_EQ(Tokens.size(), 3u);
    EXPECT_EQ(Tokens[0].m_fValue, 0.1f);
    EXPECT_EQ(Tokens[1].m_fValue, 16777216.0f);
    EXPECT_EQ(Tokens[2].m_fValue, 7.5f);
}

// ---------------------------------------------------------------- names

TEST_F(KelScannerTest, FunctionNamesAreFoundInTheSymbolTable)
{
    FillCatalogue();
    const std::vector<KelToken> Tokens = Scan("Wait wait WAIT Random RandomInt RandomInts Me Player me RunScriptEx Wait2 D_PlayerCrouch");
    ASSERT_EQ(Tokens.size(), 12u);
    const struct
    {
        int m_iCode;
        const char* m_pText;
    } Expected[] = {
        {FUNC, "Wait"},  {ID, "wait"},  {ID, "WAIT"},         {FUNC, "Random"}, {FUNC, "RandomInt"},
        {ID, "RandomInts"}, {ID, "Me"}, {ID, "Player"},       {ID, "me"},       {FUNC, "RunScriptEx"},
        {ID, "Wait2"},   {FUNC, "D_PlayerCrouch"},
    };
    for (size_t i = 0; i < Tokens.size(); ++i)
    {
        EXPECT_EQ(Tokens[i].m_iCode, Expected[i].m_iCode) << Expected[i].m_pText;
        EXPECT_EQ(Tokens[i].m_sText, Expected[i].m_pText);
        // The collector of the call holds the function of that very name.
        if (Expected[i].m_iCode == FUNC)
        {
            EXPECT_EQ(Tokens[i].m_sFunction, Expected[i].m_pText);
        }
    }
}

TEST_F(KelScannerTest, EachFunctionNameBeginsAListOfItsOwn)
{
    FillCatalogue();
    KelScannedSource Source(Ctx(), "Wait(Random(x");

    ASSERT_EQ(Next(), FUNC);
    EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 1);
    ASSERT_EQ(Next(), TOKEN_OPEN_PAR);
    ASSERT_EQ(Next(), FUNC);
    // The second name went to a new list; the first list keeps its function.
    ASSERT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 2);
    EXPECT_STREQ(Ctx().m_PasserStack.GetPasser(0).GetSymbol()->GetName(), "Wait");
    EXPECT_STREQ(Ctx().m_PasserStack.GetPasser(1).GetSymbol()->GetName(), "Random");
    EXPECT_EQ(Ctx().m_PasserStack.GetCurrentIndex(), 1);
    ASSERT_EQ(Next(), TOKEN_OPEN_PAR);
    ASSERT_EQ(Next(), ID); // an ordinary name opens nothing
    EXPECT_EQ(Ctx().m_PasserStack.GetOpenListCount(), 2);
    EXPECT_EQ(Next(), 0);
}

TEST_F(KelScannerTest, VariablesAndConstantsAreNames)
{
    FillCatalogue();
    Ctx().m_SymbolTable.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "counter");
    EXPECT_EQ(Codes("counter Wait"), (std::vector<int>{ID, FUNC}));
}

// ---------------------------------------------------------------- strings

TEST_F(KelScannerTest, StringLiterals)
{
    // No escapes: a backslash and n stay two characters; "" is the empty
    // text; the quote after C:\temp\ closes the literal.
    EXPECT_EQ(Describe(Scan(R"("abc" "" "a\nb" "C:\temp\" x)")),
              "275'abc'@1 275''@1 275'a\\nb'@1 275'C:\\temp\\'@1 274'x'@1 ");

    // A literal over two line ends keeps both newlines, and the counter
    // counts them: the literal ends on line 3 and so does the name after it.
    EXPECT_EQ(Describe(Scan("\"one\ntwo\nthree\" x\ny")), "275'one\ntwo\nthree'@3 274'x'@3 274'y'@4 ");

    // A carriage return and line feed inside a literal are one newline.
    EXPECT_EQ(Describe(Scan("\"one\r\ntwo\" x")), "275'one\ntwo'@2 274'x'@2 ");

    // Blanks, byte 26 and bytes above 127 are kept as they are.
    EXPECT_EQ(Describe(Scan("\" a\x1a\xff\t\"")), "275' a\x1a\xff\t'@1 ");

    // A quote without a partner is an ERROR_TOKEN and the text after it is
    // scanned as tokens.
    EXPECT_EQ(Describe(Scan("\"abc def;")), "258@1 274'abc'@1 274'def'@1 269@1 ");
    EXPECT_EQ(Describe(Scan("\"ab\"cd\"e\nf")), "275'ab'@1 274'cd'@1 258@1 274'e'@1 274'f'@2 ");

    // A literal cannot hold a NUL byte: its opening quote is an unclosed
    // quote, and the NUL itself an ERROR_TOKEN.
    EXPECT_EQ(Describe(Scan(std::string("\"a\0b\" c", 7))), "258@1 274'a'@1 258@1 274'b'@1 258@1 274'c'@1 ");
}

TEST_F(KelScannerTest, TokensHaveNoLengthLimit)
{
    // A name far longer than any block a reader might use, among many lines.
    const std::string sName(100000, 'n');
    std::string sText;
    for (int i = 0; i < 5000; ++i)
        sText += "line of text\n";
    int iFinalLine = 0;
    const std::vector<KelToken> Tokens = Scan(sName + " \"" + sText + "\" z", &iFinalLine);
    ASSERT_EQ(Tokens.size(), 3u);
    EXPECT_EQ(Tokens[0].m_iCode, ID);
    EXPECT_EQ(Tokens[0].m_sText, sName);
    EXPECT_EQ(Tokens[1].m_iCode, STR);
    EXPECT_EQ(Tokens[1].m_sText, sText);
    EXPECT_EQ(Tokens[1].m_iLine, 5001);
    EXPECT_EQ(Tokens[2].m_iLine, 5001);
    EXPECT_EQ(iFinalLine, 5001);
}

// ---------------------------------------------------------------- comments

TEST_F(KelScannerTest, CommentsAndTheirLineCounting)
{
    const struct
    {
        std::string m_sSource;
        const char* m_pTokens;
        int m_iFinalLine;
    } Cases[] = {
        // A line comment ends with the newline it consumes.
        {"a // comment\nb", "274'a'@1 274'b'@2 ", 2},
        {"a//b\nc", "274'a'@1 274'c'@2 ", 2},
        // A block comment on one line leaves the next token on line 1; one
        // over three lines advances by two, and the newline after "*/" counts.
        {"a /* one line */ b", "274'a'@1 274'b'@1 ", 1},
        {"a /* one\ntwo\nthree */ b\nc", "274'a'@1 274'b'@3 274'c'@4 ", 4},
        {"a/**/b", "274'a'@1 274'b'@1 ", 1},
        {"a /*** stars ***/ b", "274'a'@1 274'b'@1 ", 1},
        {"a /* * / ** / */ b", "274'a'@1 274'b'@1 ", 1},
        // The star of the opening never closes: "/*/" leaves the comment open.
        {"a /*/ b */ c", "274'a'@1 274'c'@1 ", 1},
        // A star before a line end does not pair with a slash after it.
        {"a /* *\n/ b */ c", "274'a'@1 274'c'@2 ", 2},
        // Nothing nests and "//" means nothing in a block comment, "/*"
        // nothing in a line comment.
        {"a /* /* b */ c */", "274'a'@1 274'c'@1 281@1 280@1 ", 1},
        {"a /* // */ b", "274'a'@1 274'b'@1 ", 1},
        {"a // /* \nb */ c", "274'a'@1 274'b'@2 281@2 280@2 274'c'@2 ", 2},
        // The input may end inside a comment of either kind.
        {"a /* open\n\n", "274'a'@1 ", 3},
        {"a /* open *", "274'a'@1 ", 1},
        {"a // no newline", "274'a'@1 ", 1},
        {"a //", "274'a'@1 ", 1},
        // A NUL, byte 26 or a carriage return inside a comment is an
        // ordinary character of it.
        {std::string("a // x\0y\nb", 10), "274'a'@1 274'b'@2 ", 2},
        {std::string("a /* x\0y */ b", 13), "274'a'@1 274'b'@1 ", 1},
        {std::string("a /* \0\n\0 */ b", 13), "274'a'@1 274'b'@2 ", 2},
        {std::string("a /* \0", 6), "274'a'@1 ", 1},
        {"a /* \x1a */ b // \x1a\nc", "274'a'@1 274'b'@1 274'c'@2 ", 2},
        {"a // \r x\nb", "274'a'@1 274'b'@2 ", 2},
        {"a /* x\r\ny\r\n*/ b", "274'a'@1 274'b'@3 ", 3},
        {"a // x\r\nb", "274'a'@1 274'b'@2 ", 2},
    };
    for (const auto& Case : Cases)
    {
        int iFinalLine = 0;
        EXPECT_EQ(Describe(Scan(Case.m_sSource, &iFinalLine)), Case.m_pTokens) << Case.m_sSource;
        EXPECT_EQ(iFinalLine, Case.m_iFinalLine) << Case.m_sSource;
    }
}

// ---------------------------------------------------------------- line ends

TEST_F(KelScannerTest, CarriageReturnLineFeedIsOneNewline)
{
    const struct
    {
        std::string m_sSource;
        const char* m_pTokens;
        int m_iFinalLine;
    } Cases[] = {
        {"a\r\nb\r\n", "274'a'@1 274'b'@2 ", 3},
        {"a\n\n\nb", "274'a'@1 274'b'@4 ", 4},
        // A carriage return that no line feed follows stays a character.
        {"a\rb", "274'a'@1 258@1 274'b'@1 ", 1},
        {"a\r", "274'a'@1 258@1 ", 1},
        {"\r\r\nb", "258@1 274'b'@2 ", 2},
        {"a\n\rb", "274'a'@1 258@2 274'b'@2 ", 2},
        {"a\r\r\r\nb", "274'a'@1 258@1 258@1 274'b'@2 ", 2},
        // A line feed, then a carriage return and a line feed: two newlines.
        {"a\n\r\nb", "274'a'@1 274'b'@3 ", 3},
    };
    for (const auto& Case : Cases)
    {
        int iFinalLine = 0;
        EXPECT_EQ(Describe(Scan(Case.m_sSource, &iFinalLine)), Case.m_pTokens) << testing::PrintToString(Case.m_sSource);
        EXPECT_EQ(iFinalLine, Case.m_iFinalLine) << testing::PrintToString(Case.m_sSource);
    }
}

TEST_F(KelScannerTest, CarriageReturnLineFeedAcrossReadBlocks)
{
    // A line end whose carriage return ends a block of 8 or 16 KiB (the
    // sizes readers use) and whose line feed starts the next is still one
    // newline, and a carriage return at such a boundary followed by another
    // byte stays a character. Every position around the boundaries is tried.
    for (size_t uiLength = 8170; uiLength < 8210; ++uiLength)
    {
        for (size_t uiOffset : {size_t(0), size_t(16384 - 8192)})
        {
            const std::string sFiller(uiLength + uiOffset, 'f');
            SCOPED_TRACE(uiLength + uiOffset);
            EXPECT_EQ(Describe(Scan(sFiller + "\r\nb")), "274'" + sFiller + "'@1 274'b'@2 ");
            EXPECT_EQ(Describe(Scan(sFiller + "\rb")), "274'" + sFiller + "'@1 258@1 274'b'@1 ");
            EXPECT_EQ(Describe(Scan(sFiller + "\r")), "274'" + sFiller + "'@1 258@1 ");
            // Inside a comment the bytes are consumed by other rules.
            int iFinalLine = 0;
            EXPECT_EQ(Describe(Scan("//" + sFiller + "\r\nb", &iFinalLine)), "274'b'@2 ");
            EXPECT_EQ(Describe(Scan("/*" + sFiller + "\r\n\r\n*/b", &iFinalLine)), "274'b'@3 ");
        }
    }
}

// A compile that collects the script's tokens scans them another way (every
// token for the list, comments too): the parser gets the same tokens either
// way, with the same values, places and lines, and the list holds each of
// them at its place, with the comments between.
TEST_F(KelScannerTest, ATokenListChangesNothingTheParserGets)
{
    FillCatalogue();
    const std::string Sources[] = {
        "a // comment\nb",
        "a /* one\ntwo\nthree */ b\nc",
        "a /* /* b */ c */",
        "// first\n/* second */ int x; // last",
        "x = 1 + 2.50 * (y - 3) / \"s\\n\" ;\nWait(1.5); RandomInt(0, 9) != 1 && !z || a <= b >= c < d > e == f",
        "if (i) { print i; } else while (i) input i;\nfloat Point Waypoint character Object quaternion switch Case default",
        "@ # $ \" unclosed\n12345678901234567890 0.0000000000000000000000001 1. 9.",
        std::string("a \0 b /* \0 */ c // \0\nd", 23),
        "a/**/b//\n/*\n*/c/*",
        "",
    };
    for (const std::string& sSource : Sources)
    {
        SCOPED_TRACE(sSource);
        int iLineWithout = 0;
        const std::vector<KelToken> Without = Scan(sSource, &iLineWithout);
        KelScriptTokenSink List;
        int iLineWith = 0;
        const std::vector<KelToken> With = Scan(sSource, &iLineWith, &List);
        EXPECT_EQ(Describe(With), Describe(Without));
        EXPECT_EQ(iLineWith, iLineWithout);
        ASSERT_EQ(With.size(), Without.size());
        size_t uiListed = 0;
        for (size_t i = 0; i < With.size(); ++i)
        {
            EXPECT_EQ(With[i].m_Span.m_uiBegin, Without[i].m_Span.m_uiBegin) << i;
            EXPECT_EQ(With[i].m_Span.m_uiEnd, Without[i].m_Span.m_uiEnd) << i;
            // The list's entry of this token, after any comments before it.
            while (uiListed < List.GetTokens().size() &&
                   List.GetTokens()[uiListed].m_eKind == KelScriptTokenKind::COMMENT)
                ++uiListed;
            ASSERT_LT(uiListed, List.GetTokens().size()) << i;
            EXPECT_EQ(List.GetTokens()[uiListed].m_Span.m_uiBegin, With[i].m_Span.m_uiBegin) << i;
            EXPECT_EQ(List.GetTokens()[uiListed].m_Span.m_uiEnd, With[i].m_Span.m_uiEnd) << i;
            ++uiListed;
        }
        for (; uiListed < List.GetTokens().size(); ++uiListed)
            EXPECT_EQ(List.GetTokens()[uiListed].m_eKind, KelScriptTokenKind::COMMENT) << uiListed;
    }
}

TEST_F(KelScannerTest, EmptyInput)
{
    int iFinalLine = 0;
    EXPECT_TRUE(Scan("", &iFinalLine).empty());
    EXPECT_EQ(iFinalLine, 1);
    EXPECT_TRUE(Scan(" \t\n\n", &iFinalLine).empty());
    EXPECT_EQ(iFinalLine, 3);
}
}
