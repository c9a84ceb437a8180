// The scanner of the script language. Longest match, the earlier rule
// winning ties; every newline it consumes advances g_iLineNumber. It reads a
// script from memory; a carriage return before a line feed has been taken
// out beforehand (KelSourceText), so it sees the text as text mode reads it.
//
// The rules below are turned into C++ by re2c at build time. The scanner
// reads a text with a NUL byte after its end: the caller's own when it has
// one there, else a copy. It never writes into the text. Every rule
// stops at a NUL; a NUL rule then tells the end of the input (the NUL after
// the text) from a NUL byte of the text, which is part of a comment or a
// byte without a token. A comment is read to its end within one call, so
// nothing but the place in the text carries over from one call to the next.

#include "kelcheck.h"
#include "kelcompiler.h"
#include "kelscannerfatalerror.h"
#include "kelscripttokensink.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelsymboltable.h"
#include "kelparser.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using KelByte = unsigned char;

// The scanned text with a NUL after its end (the copy, when the caller's
// text has none), and where the scanner stands in it. Before the first
// BeginScanning and after EndScanning the scanner stands at the end of an
// empty text.
std::string s_sBuffer;
const KelByte* s_pText = reinterpret_cast<const KelByte*>("");
const KelByte* s_pCursor = s_pText;
const KelByte* s_pLimit = s_pText;

// The text of the newest string, or name without a symbol, handed to the
// parser, with a NUL after it. The parser reduces such a token right after
// shifting it, before it reads on, and keeps a copy of its own: one buffer
// serves every token, and a compile touches no fresh memory for each.
// It only ever grows.
std::vector<char> s_TokenText;

char* CopyScannedText(const KelByte* pText, size_t uiLength)
{
    if (s_TokenText.size() <= uiLength) [[unlikely]]
        s_TokenText.resize(std::max(uiLength + 1, 2 * s_TokenText.size()));
    char* pCopy = s_TokenText.data();
    std::memcpy(pCopy, pText, uiLength);
    pCopy[uiLength] = '\0';
    return pCopy;
}

// The compile's token list, while one is wanted.
KelScriptTokenSink* s_pTokens = nullptr;

// Kept out of line: the scanner's token rules then stay free of the list's
// growth code.
[[gnu::noinline]] void AddTokenToList(KelScriptTokenKind eKind, uint32_t uiBegin, uint32_t uiEnd)
{
    s_pTokens->Add(eKind, uiBegin, uiEnd);
}

// Most compiles want no list: a test of the pointer is all they pay.
inline void AddToken(KelScriptTokenKind eKind)
{
    if (s_pTokens) [[unlikely]]
        AddTokenToList(eKind, yylloc.m_uiBegin, yylloc.m_uiEnd);
}

// A token's range is its text: byte offsets into the scanned text.
void SetTokenSpan(const KelByte* pBegin, const KelByte* pEnd)
{
    yylloc.m_uiBegin = static_cast<uint32_t>(pBegin - s_pText);
    yylloc.m_uiEnd = static_cast<uint32_t>(pEnd - s_pText);
}

// Decimal digits as a 32-bit two's-complement integer: larger numbers wrap.
int32_t IntegerValue(const KelByte* pText, size_t uiLength)
{
    uint32_t uiValue = 0;
    for (size_t i = 0; i < uiLength; ++i)
        uiValue = uiValue * 10u + static_cast<uint32_t>(pText[i] - '0');
    return static_cast<int32_t>(uiValue);
}

// The nearest single-precision value to a non-negative double; values past
// the largest float round to infinity as the hardware conversion does.
float NearestSingle(double dValue)
{
    constexpr double dRoundsToInfinity = 0x1.ffffffp127; // FLT_MAX plus half a unit
    if (dValue >= dRoundsToInfinity)
        return INFINITY;
    if (dValue > FLT_MAX)
        return FLT_MAX;
    return static_cast<float>(dValue);
}

// The value of a float literal's text (digits, a point, digits: never an
// exponent or a sign), correctly rounded to a double, then to the nearest
// float. std::from_chars reads exactly the literal and rounds as strtod does;
// for a value past the double's range it gives no value, where strtod gives
// infinity (a literal of 1 or more) or zero (a literal below 1).
float FloatValue(const KelByte* pBegin, const KelByte* pEnd)
{
    // Most literals have few digits. With at most 2^53 as the digits read as
    // one integer and at most 22 after the point, both the integer and the
    // power of ten are exact doubles, and their quotient, rounded once by the
    // division, is the correctly rounded value from_chars gives. Only where
    // the arithmetic is done in double precision: a wider one would round
    // twice.
    if constexpr (FLT_EVAL_METHOD == 0)
    {
        static constexpr double dPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Nineteen digits and the point: the digits cannot overflow 64 bits.
        if (pEnd - pBegin <= 20)
        {
            uint64_t uiDigits = 0;
            const KelByte* pPoint = pEnd - 1; // the rule gives every float literal one
            for (const KelByte* p = pBegin; p != pEnd; ++p)
            {
                if (*p == '.')
                    pPoint = p;
                else
                    uiDigits = uiDigits * 10u + static_cast<uint64_t>(*p - '0');
            }
            if (uiDigits <= uint64_t{1} << 53)
                return NearestSingle(static_cast<double>(uiDigits) / dPowersOfTen[pEnd - pPoint - 1]);
        }
    }
    const char* const pFirst = reinterpret_cast<const char*>(pBegin);
    const char* const pLast = reinterpret_cast<const char*>(pEnd);
    double dValue = 0;
    const std::from_chars_result Result = std::from_chars(pFirst, pLast, dValue, std::chars_format::fixed);
    if (Result.ec == std::errc::result_out_of_range)
    {
        const char* pPoint = std::find(pFirst, pLast, '.');
        dValue = std::any_of(pFirst, pPoint, [](char c) { return c != '0'; }) ? HUGE_VAL : 0.0;
    }
    return NearestSingle(dValue);
}

// A string rarely spans lines: memchr finds that in one pass.
int CountNewlines(const KelByte* pText, size_t uiLength)
{
    int iCount = 0;
    const KelByte* const pEnd = pText + uiLength;
    while (const void* pNewline = std::memchr(pText, '\n', static_cast<size_t>(pEnd - pText)))
    {
        ++iCount;
        pText = static_cast<const KelByte*>(pNewline) + 1;
    }
    return iCount;
}

/*!re2c
    re2c:define:YYCTYPE = KelByte;
    re2c:define:YYCURSOR = pCursor;
    re2c:define:YYMARKER = pMarker;
    re2c:yyfill:enable = 0;
*/

// The rest of a line comment after its "//": up to the newline, which it
// consumes and counts, or up to the end of the input. Returns where the
// comment's text ends (before the newline).
const KelByte* ScanLineComment(const KelByte*& rpCursor)
{
    const KelByte* pCursor = rpCursor;
    for (;;)
    {
        const KelByte* pPiece = pCursor;
        /*!re2c
            [^\n\x00]+  { continue; }
            "\n"        { ++g_iLineNumber; rpCursor = pCursor; return pPiece; }
            "\x00"      {
                            if (pPiece != s_pLimit)
                                continue;
                            rpCursor = pPiece;
                            return pPiece;
                        }
        */
    }
}

// The rest of a block comment after its "/*": up to the first "*/" (the
// star of the opening does not count), or the whole rest of the input. Every
// newline in it is counted. Returns where the comment ends.
const KelByte* ScanBlockComment(const KelByte*& rpCursor)
{
    const KelByte* pCursor = rpCursor;
    for (;;)
    {
        const KelByte* pPiece = pCursor;
        /*!re2c
            [^*\n\x00]+  { continue; }
            "*"+ "/"      { rpCursor = pCursor; return pCursor; }
            "*"+          { continue; }
            "\n"          { ++g_iLineNumber; continue; }
            "\x00"        {
                              if (pPiece != s_pLimit)
                                  continue;
                              rpCursor = pPiece;
                              return pPiece;
                          }
        */
    }
}

// The token rules that call out hand their work to the functions below, by a
// tail call or taking back only the cursor. ScanToken, which runs for every
// token, then keeps next to nothing in registers across a call and saves
// hardly any on entry.

// A comment after its opening (two bytes from pToken): one token of the list,
// from its opening to the end of its text. Returns where the scanner goes on.
[[gnu::noinline]] const KelByte* SkipComment(const KelByte* pToken, bool bLineComment)
{
    const KelByte* pCursor = pToken + 2;
    const KelByte* pEnd = bLineComment ? ScanLineComment(pCursor) : ScanBlockComment(pCursor);
    if (s_pTokens) [[unlikely]]
        AddTokenToList(KelScriptTokenKind::COMMENT, static_cast<uint32_t>(pToken - s_pText),
                       static_cast<uint32_t>(pEnd - s_pText));
    return pCursor;
}

// A float literal; its value is worked out first, while nothing else is
// kept.
[[gnu::noinline]] int ReturnFloat(const KelByte* pToken, const KelByte* pEnd)
{
    yylval.fValue = FloatValue(pToken, pEnd);
    SetTokenSpan(pToken, pEnd);
    AddToken(KelScriptTokenKind::NUMBER);
    return TOKEN_FLOAT_CONST;
}

// A string literal: its newlines are counted, its text without the quotes
// handed over.
[[gnu::noinline]] int ReturnString(const KelByte* pToken, const KelByte* pEnd)
{
    SetTokenSpan(pToken, pEnd);
    AddToken(KelScriptTokenKind::STRING);
    const size_t uiLength = static_cast<size_t>(pEnd - pToken);
    g_iLineNumber += CountNewlines(pToken, uiLength);
    yylval.pString = CopyScannedText(pToken + 1, uiLength - 2);
    return TOKEN_STRING;
}

// The text of the token just read, which the scanner still points at.
std::string_view GetTokenText()
{
    return {reinterpret_cast<const char*>(s_pText) + yylloc.m_uiBegin, yylloc.m_uiEnd - yylloc.m_uiBegin};
}

// A built-in's name: it opens the call's argument list, begun before the
// function is stored in it.
[[gnu::noinline]] int ReturnFunction(KelSymbol* pSymbol)
{
    AddToken(KelScriptTokenKind::FUNCTION);
    g_FaultSpan = yylloc;
    g_PasserStack.BeginNewArgumentList();
    KelFlexToBisonPasser& Passer = g_PasserStack.GetCurrentPasser();
    Passer.SetSymbol(pSymbol);
    Passer.SetNameSpan(yylloc);
    yylval.pString = nullptr;
    return TOKEN_LEX_FUNCTION;
}

// A name without a symbol: only such a name needs its text later.
[[gnu::noinline]] int ReturnNewName()
{
    AddToken(KelScriptTokenKind::NAME);
    yylval.name.pSymbol = nullptr;
    const std::string_view Text = GetTokenText();
    KelNameToken::pText = CopyScannedText(reinterpret_cast<const KelByte*>(Text.data()), Text.size());
    return TOKEN_ID;
}

// A name: looked up once. After the lookup nothing is kept but the symbol,
// the token's text being found again through its span.
[[gnu::noinline]] int ReturnName(const KelByte* pToken, const KelByte* pEnd)
{
    SetTokenSpan(pToken, pEnd);
    const std::string_view Text = GetTokenText();
    KelSymbol* pSymbol = g_SymbolTable.Find(KelNameKey::MakeInText(Text, yylloc.m_uiBegin), Text);
    if (!pSymbol)
        return ReturnNewName();
    if (pSymbol->GetType() == SYMBOL_FUNCTION)
        return ReturnFunction(pSymbol);
    yylval.name.pSymbol = pSymbol;
    AddToken(KelScriptTokenKind::NAME);
    return TOKEN_ID;
}
}

int ScanToken()
{
    const KelByte* pCursor = s_pCursor;
    const KelByte* pMarker = pCursor;
    for (;;)
    {
        const KelByte* pToken = pCursor;
// Every token the parser gets: its range, its kind for the token list, and
// where the next call goes on.
#define KEL_TOKEN(eKind)                                                                                              \
    SetTokenSpan(pToken, pCursor);                                                                                     \
    s_pCursor = pCursor;                                                                                               \
    AddToken(KelScriptTokenKind::eKind)
        /*!re2c
            "if"|"If"                   { KEL_TOKEN(KEYWORD); return TOKEN_IF; }
            "else"|"Else"               { KEL_TOKEN(KEYWORD); return TOKEN_ELSE; }
            "print"|"Print"             { KEL_TOKEN(KEYWORD); return TOKEN_PRINT; }
            "input"|"Input"             { KEL_TOKEN(KEYWORD); return TOKEN_INPUT; }
            "int"|"Int"                 { KEL_TOKEN(TYPE); return TOKEN_LEX_INT; }
            "float"|"Float"             { KEL_TOKEN(TYPE); return TOKEN_LEX_FLOAT; }
            "string"|"String"           { KEL_TOKEN(TYPE); return TOKEN_LEX_STRING; }
            "while"|"While"             { KEL_TOKEN(KEYWORD); return TOKEN_LEX_WHILE; }
            "point"|"Point"             { KEL_TOKEN(TYPE); return TOKEN_LEX_POINT; }
            "waypoint"|"Waypoint"       { KEL_TOKEN(TYPE); return TOKEN_LEX_WAYPOINT; }
            "character"|"Character"     { KEL_TOKEN(TYPE); return TOKEN_LEX_CHARACTER; }
            "object"|"Object"           { KEL_TOKEN(TYPE); return TOKEN_LEX_OBJECT; }
            "quaternion"|"Quaternion"   { KEL_TOKEN(TYPE); return TOKEN_LEX_QUATERNION; }
            "switch"|"Switch"           { KEL_TOKEN(RESERVED); return TOKEN_LEX_SWITCH; }
            "case"|"Case"               { KEL_TOKEN(RESERVED); return TOKEN_LEX_CASE; }
            "default"|"Default"         { KEL_TOKEN(RESERVED); return TOKEN_LEX_DEFAULT; }

            "=="                        { KEL_TOKEN(OPERATOR); return TOKEN_EQUAL; }
            "+"                         { KEL_TOKEN(OPERATOR); return TOKEN_CONCAT; }
            "-"                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_MINUS; }
            "/"                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_DIVIDE; }
            "*"                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_MULTIPLY; }
            ">="                        { KEL_TOKEN(OPERATOR); return TOKEN_LEX_MORETHANOREQUAL; }
            "<="                        { KEL_TOKEN(OPERATOR); return TOKEN_LEX_LESSTHANOREQUAL; }
            ">"                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_MORETHAN; }
            "<"                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_LESSTHAN; }
            "!="                        { KEL_TOKEN(OPERATOR); return TOKEN_LEX_NOTEQUAL; }
            "="                         { KEL_TOKEN(OPERATOR); return TOKEN_ASSIGN; }
            ";"                         { KEL_TOKEN(OPERATOR); return TOKEN_END_STMT; }
            "("                         { KEL_TOKEN(OPERATOR); return TOKEN_OPEN_PAR; }
            ")"                         { KEL_TOKEN(OPERATOR); return TOKEN_CLOSE_PAR; }
            "{"                         { KEL_TOKEN(OPERATOR); return TOKEN_BEGIN_CS; }
            "}"                         { KEL_TOKEN(OPERATOR); return TOKEN_END_CS; }
            "!"                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_NOT; }
            "&&"                        { KEL_TOKEN(OPERATOR); return TOKEN_LEX_AND; }
            "||"                        { KEL_TOKEN(OPERATOR); return TOKEN_LEX_OR; }
            ","                         { KEL_TOKEN(OPERATOR); return TOKEN_LEX_COMMA; }

            [0-9]+                      {
                                            yylval.iValue = IntegerValue(pToken, static_cast<size_t>(pCursor - pToken));
                                            KEL_TOKEN(NUMBER);
                                            return TOKEN_INT_CONST;
                                        }

            [0-9]+ "." [0-9]*           { s_pCursor = pCursor; return ReturnFloat(pToken, pCursor); }

            [A-Za-z_][A-Za-z0-9_]*      { s_pCursor = pCursor; return ReturnName(pToken, pCursor); }

            ["] [^"\x00]* ["]           { s_pCursor = pCursor; return ReturnString(pToken, pCursor); }

            // A comment is one token of the list, from its opening to the
            // end of its text; the parser never sees it.
            "//"                        { pCursor = SkipComment(pToken, true); continue; }
            "/*"                        { pCursor = SkipComment(pToken, false); continue; }

            "\n"                        { ++g_iLineNumber; continue; }
            [ \t]+                      { continue; }

            // The NUL after the text is the end of the input, where the
            // parser stops; every other NUL is a byte without a token.
            "\x00"                      {
                                            if (pToken == s_pLimit)
                                            {
                                                SetTokenSpan(pToken, pToken);
                                                s_pCursor = pToken;
                                                return 0;
                                            }
                                            KEL_TOKEN(INVALID);
                                            return TOKEN_ERROR_TOKEN;
                                        }

            // Any other single byte, a quote without its partner among them.
            *                           { KEL_TOKEN(INVALID); return TOKEN_ERROR_TOKEN; }
        */
#undef KEL_TOKEN
    }
}

void BeginScanning(std::string_view Text, KelScriptTokenSink* pTokens, bool bEndsWithNul)
{
    s_pTokens = pTokens;
    if (bEndsWithNul)
    {
        KEL_CHECK(Text.data()[Text.size()] == '\0' && "BeginScanning: the text ends with a NUL");
        s_pText = reinterpret_cast<const KelByte*>(Text.data());
    }
    else
    {
        try
        {
            s_sBuffer.assign(Text.data(), Text.size());
        }
        catch (const std::bad_alloc&)
        {
            // The text the scanner has always given when it gets no buffer.
            throw KelScannerFatalError("out of dynamic memory in yy_scan_bytes()");
        }
        s_pText = reinterpret_cast<const KelByte*>(s_sBuffer.c_str());
    }
    s_pCursor = s_pText;
    s_pLimit = s_pText + Text.size();
}

void EndScanning()
{
    std::string().swap(s_sBuffer);
    s_pText = reinterpret_cast<const KelByte*>("");
    s_pCursor = s_pText;
    s_pLimit = s_pText;
    s_pTokens = nullptr;
}

void ReleaseScannedTexts()
{
    KelNameToken::pText = nullptr;
    std::vector<char>().swap(s_TokenText);
}
