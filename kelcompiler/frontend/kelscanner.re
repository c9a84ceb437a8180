// The scanner of the script language. Longest match, the earlier rule
// winning ties; every newline it consumes advances the compile's line
// number. It reads a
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
// All it keeps is in the compile's context (KelScannerState).

#include "kelcheck.h"
#include "kelcompilecontext.h"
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

// The text of a string or a name for the parser, copied into the one
// buffer the scanner keeps for them: a compile touches no fresh memory for
// each.
char* CopyScannedText(KelScannerState& Scanner, const KelByte* pText, size_t uiLength)
{
    if (Scanner.m_TokenText.size() <= uiLength) [[unlikely]]
        Scanner.m_TokenText.resize(std::max(uiLength + 1, 2 * Scanner.m_TokenText.size()));
    char* pCopy = Scanner.m_TokenText.data();
    std::memcpy(pCopy, pText, uiLength);
    pCopy[uiLength] = '\0';
    return pCopy;
}

// Kept out of line: the scanner's token rules then stay free of the list's
// growth code.
[[gnu::noinline]] void AddTokenToList(KelScannerState& Scanner, KelScriptTokenKind eKind, uint32_t uiBegin,
                                      uint32_t uiEnd)
{
    Scanner.m_pTokens->Add(eKind, uiBegin, uiEnd);
}

// The same, handing back the token's code: a tail call.
[[gnu::noinline]] int AddTokenAndReturn(KelScannerState& Scanner, KelScriptTokenKind eKind, int iToken)
{
    AddTokenToList(Scanner, eKind, Scanner.m_LastTokenSpan.m_uiBegin, Scanner.m_LastTokenSpan.m_uiEnd);
    return iToken;
}

// Most compiles want no list: a test of the pointer is all they pay.
inline void AddToken(KelScannerState& Scanner, KelScriptTokenKind eKind)
{
    if (Scanner.m_pTokens) [[unlikely]]
        AddTokenToList(Scanner, eKind, Scanner.m_LastTokenSpan.m_uiBegin, Scanner.m_LastTokenSpan.m_uiEnd);
}

// A token's range is its text: byte offsets into the scanned text. The
// scanner keeps it as the last token's, where the parser takes it from.
void SetTokenSpan(KelScannerState& Scanner, const KelByte* pBegin, const KelByte* pEnd)
{
    Scanner.m_LastTokenSpan = {static_cast<uint32_t>(pBegin - Scanner.m_pText), static_cast<uint32_t>(pEnd - Scanner.m_pText)};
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

// The value of a float literal of few digits, where plain arithmetic gives
// it; false where it does not. With at most 2^53 as the digits read as one
// integer and at most 22 after the point, both the integer and the power of
// ten are exact doubles, and their quotient, rounded once by the division,
// is the correctly rounded value from_chars gives. Only where the arithmetic
// is done in double precision: a wider one would round twice.
bool ShortFloatValue(const KelByte* pBegin, const KelByte* pEnd, float& rfValue)
{
    if constexpr (FLT_EVAL_METHOD == 0)
    {
        static constexpr double dPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Nineteen digits and the point: the digits cannot overflow 64 bits.
        if (pEnd - pBegin <= 20)
        {
            uint64_t uiDigits = 0;
            const KelByte* p = pBegin;
            for (; *p != '.'; ++p) // the rule gives every float literal one
                uiDigits = uiDigits * 10u + static_cast<uint64_t>(*p - '0');
            const KelByte* const pPoint = p;
            for (++p; p != pEnd; ++p)
                uiDigits = uiDigits * 10u + static_cast<uint64_t>(*p - '0');
            if (uiDigits <= uint64_t{1} << 53)
            {
                rfValue = NearestSingle(static_cast<double>(uiDigits) / dPowersOfTen[pEnd - pPoint - 1]);
                return true;
            }
        }
    }
    return false;
}

// The value of a float literal's text (digits, a point, digits: never an
// exponent or a sign), correctly rounded to a double, then to the nearest
// float. std::from_chars reads exactly the literal and rounds as strtod does;
// for a value past the double's range it gives no value, where strtod gives
// infinity (a literal of 1 or more) or zero (a literal below 1).
float FloatValue(const KelByte* pBegin, const KelByte* pEnd)
{
    float fValue;
    if (ShortFloatValue(pBegin, pEnd, fValue))
        return fValue;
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
const KelByte* ScanLineComment(KelCompileContext& Context, const KelByte*& rpCursor)
{
    const KelByte* pCursor = rpCursor;
    for (;;)
    {
        const KelByte* pPiece = pCursor;
        /*!re2c
            [^\n\x00]+  { continue; }
            "\n"        { ++Context.m_iLineNumber; rpCursor = pCursor; return pPiece; }
            "\x00"      {
                            if (pPiece != Context.m_Scanner.m_pLimit)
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
const KelByte* ScanBlockComment(KelCompileContext& Context, const KelByte*& rpCursor)
{
    const KelByte* pCursor = rpCursor;
    for (;;)
    {
        const KelByte* pPiece = pCursor;
        /*!re2c
            [^*\n\x00]+  { continue; }
            "*"+ "/"      { rpCursor = pCursor; return pCursor; }
            "*"+          { continue; }
            "\n"          { ++Context.m_iLineNumber; continue; }
            "\x00"        {
                              if (pPiece != Context.m_Scanner.m_pLimit)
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
[[gnu::noinline]] const KelByte* SkipComment(KelCompileContext& Context, const KelByte* pToken, bool bLineComment)
{
    const KelByte* pCursor = pToken + 2;
    const KelByte* pEnd = bLineComment ? ScanLineComment(Context, pCursor) : ScanBlockComment(Context, pCursor);
    KelScannerState& Scanner = Context.m_Scanner;
    if (Scanner.m_pTokens) [[unlikely]]
        AddTokenToList(Scanner, KelScriptTokenKind::COMMENT, static_cast<uint32_t>(pToken - Scanner.m_pText),
                       static_cast<uint32_t>(pEnd - Scanner.m_pText));
    return pCursor;
}

// A float literal; its value is worked out first, while nothing else is
// kept.
[[gnu::noinline]] int ReturnFloatInFull(KelCompileContext& Context, const KelByte* pToken, const KelByte* pEnd)
{
    Context.m_Scanner.m_pValue->fValue = FloatValue(pToken, pEnd);
    SetTokenSpan(Context.m_Scanner, pToken, pEnd);
    AddToken(Context.m_Scanner, KelScriptTokenKind::NUMBER);
    return TOKEN_FLOAT_CONST;
}

// The same for a literal of few digits, calling nothing that returns to it
// but the token list's growth: it then saves no registers.
[[gnu::noinline]] int ReturnFloat(KelCompileContext& Context, const KelByte* pToken, const KelByte* pEnd)
{
    float fValue;
    if (!ShortFloatValue(pToken, pEnd, fValue)) [[unlikely]]
        return ReturnFloatInFull(Context, pToken, pEnd);
    Context.m_Scanner.m_pValue->fValue = fValue;
    SetTokenSpan(Context.m_Scanner, pToken, pEnd);
    AddToken(Context.m_Scanner, KelScriptTokenKind::NUMBER);
    return TOKEN_FLOAT_CONST;
}

// A string literal: its newlines are counted, its text without the quotes
// handed over.
[[gnu::noinline]] int ReturnString(KelCompileContext& Context, const KelByte* pToken, const KelByte* pEnd)
{
    SetTokenSpan(Context.m_Scanner, pToken, pEnd);
    AddToken(Context.m_Scanner, KelScriptTokenKind::STRING);
    const size_t uiLength = static_cast<size_t>(pEnd - pToken);
    Context.m_iLineNumber += CountNewlines(pToken, uiLength);
    Context.m_Scanner.m_pValue->pString = CopyScannedText(Context.m_Scanner, pToken + 1, uiLength - 2);
    return TOKEN_STRING;
}

// The text of the token just read, which the scanner still points at.
std::string_view GetTokenText(const KelScannerState& Scanner)
{
    const KelTextSpan& Span = Scanner.m_LastTokenSpan;
    return {reinterpret_cast<const char*>(Scanner.m_pText) + Span.m_uiBegin, Span.m_uiEnd - Span.m_uiBegin};
}

// A built-in's name: it opens the call's argument list, begun before the
// function is stored in it.
[[gnu::noinline]] int ReturnFunction(KelCompileContext& Context, KelSymbol* pSymbol)
{
    AddToken(Context.m_Scanner, KelScriptTokenKind::FUNCTION);
    const KelTextSpan Name = Context.m_Scanner.m_LastTokenSpan;
    Context.m_PasserStack.BeginNewArgumentList(Context, Name);
    KelFlexToBisonPasser& Passer = Context.m_PasserStack.GetCurrentPasser();
    Passer.SetSymbol(pSymbol);
    Passer.SetNameSpan(Name);
    Context.m_Scanner.m_pValue->pString = nullptr;
    return TOKEN_LEX_FUNCTION;
}

// A name without a symbol: only such a name needs its text later.
[[gnu::noinline]] int ReturnNewName(KelScannerState& Scanner)
{
    AddToken(Scanner, KelScriptTokenKind::NAME);
    Scanner.m_pValue->name.pSymbol = nullptr;
    const std::string_view Text = GetTokenText(Scanner);
    Scanner.m_pNameText = CopyScannedText(Scanner, reinterpret_cast<const KelByte*>(Text.data()), Text.size());
    return TOKEN_ID;
}

// A name: looked up once. After the lookup nothing is kept but the symbol,
// the token's text being found again through its span.
[[gnu::always_inline]] inline int ReturnNameOf(KelCompileContext& Context, const KelByte* pToken, const KelByte* pEnd,
                                               size_t uiLength)
{
    KelScannerState& Scanner = Context.m_Scanner;
    SetTokenSpan(Scanner, pToken, pEnd);
    const std::string_view Text(reinterpret_cast<const char*>(pToken), uiLength);
    KelSymbol* pSymbol =
        Context.m_SymbolTable.Find(KelNameKey::MakeInText(Text, static_cast<size_t>(pToken - Scanner.m_pText)), Text);
    if (!pSymbol)
        return ReturnNewName(Scanner);
    if (pSymbol->GetType() == SYMBOL_FUNCTION)
        return ReturnFunction(Context, pSymbol);
    Context.m_Scanner.m_pValue->name.pSymbol = pSymbol;
    if (Scanner.m_pTokens) [[unlikely]]
        return AddTokenAndReturn(Scanner, KelScriptTokenKind::NAME, TOKEN_ID);
    return TOKEN_ID;
}

[[gnu::noinline]] int ReturnLongName(KelCompileContext& Context, const KelByte* pToken, const KelByte* pEnd)
{
    return ReturnNameOf(Context, pToken, pEnd, static_cast<size_t>(pEnd - pToken));
}

// Most names have at most eight bytes, whose lookup calls nothing that
// returns: this function then saves no registers.
[[gnu::noinline]] int ReturnName(KelCompileContext& Context, const KelByte* pToken, const KelByte* pEnd)
{
    const size_t uiLength = static_cast<size_t>(pEnd - pToken);
    if (uiLength > 8)
        return ReturnLongName(Context, pToken, pEnd);
    return ReturnNameOf(Context, pToken, pEnd, uiLength);
}

// The token rules, scanned in two ways below. KEL_TOKEN ends a token the
// parser gets (its range, its kind for the token list, and where the next
// call goes on); KEL_COMMENT deals with a comment, given its opening.
/*!rules:re2c:tokens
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
                                    Scanner.m_pValue->iValue = IntegerValue(pToken, static_cast<size_t>(pCursor - pToken));
                                    KEL_TOKEN(NUMBER);
                                    return TOKEN_INT_CONST;
                                }

    [0-9]+ "." [0-9]*           {
                                    Scanner.m_pCursor = pCursor;
                                    return ReturnFloat(Context, pToken, pCursor);
                                }

    [A-Za-z_][A-Za-z0-9_]*      {
                                    Scanner.m_pCursor = pCursor;
                                    return ReturnName(Context, pToken, pCursor);
                                }

    ["] [^"\x00]* ["]           {
                                    Scanner.m_pCursor = pCursor;
                                    return ReturnString(Context, pToken, pCursor);
                                }

    // A comment is one token of the list, from its opening to the
    // end of its text; the parser never sees it.
    "//"                        { KEL_COMMENT(true); }
    "/*"                        { KEL_COMMENT(false); }

    "\n"                        { ++Context.m_iLineNumber; continue; }
    [ \t]+                      { continue; }

    // The NUL after the text is the end of the input, where the
    // parser stops; every other NUL is a byte without a token.
    "\x00"                      {
                                    if (pToken == Scanner.m_pLimit)
                                    {
                                        SetTokenSpan(Scanner, pToken, pToken);
                                        Scanner.m_pCursor = pToken;
                                        return 0;
                                    }
                                    KEL_TOKEN(INVALID);
                                    return TOKEN_ERROR_TOKEN;
                                }

    // Any other single byte, a quote without its partner among them.
    *                           { KEL_TOKEN(INVALID); return TOKEN_ERROR_TOKEN; }
*/

// The scanner in full: every token for the token list too, and comments.
[[gnu::noinline]] int ScanTokenInFull(KelCompileContext& Context)
{
    KelScannerState& Scanner = Context.m_Scanner;
    const KelByte* pCursor = Scanner.m_pCursor;
    const KelByte* pMarker = pCursor;
    for (;;)
    {
        const KelByte* pToken = pCursor;
#define KEL_TOKEN(eKind)                                                                                              \
    SetTokenSpan(Scanner, pToken, pCursor);                                                                            \
    Scanner.m_pCursor = pCursor;                                                                                       \
    AddToken(Scanner, KelScriptTokenKind::eKind)
#define KEL_COMMENT(bLineComment)                                                                                      \
    pCursor = SkipComment(Context, pToken, bLineComment);                                                              \
    continue
        /*!use:re2c:tokens*/
#undef KEL_COMMENT
#undef KEL_TOKEN
    }
}
}

// The scanner of a compile without a token list, up to a comment, which it
// leaves to the scanner in full. It calls nothing that returns to it (the
// other calls end it): its registers then need no saving, which the scanner
// in full pays on every token.
int ScanToken(KelCompileContext& Context)
{
    KelScannerState& Scanner = Context.m_Scanner;
    if (Scanner.m_pTokens) [[unlikely]]
        return ScanTokenInFull(Context);
    const KelByte* pCursor = Scanner.m_pCursor;
    const KelByte* pMarker = pCursor;
    for (;;)
    {
        const KelByte* pToken = pCursor;
#define KEL_TOKEN(eKind)                                                                                              \
    SetTokenSpan(Scanner, pToken, pCursor);                                                                            \
    Scanner.m_pCursor = pCursor
#define KEL_COMMENT(bLineComment)                                                                                      \
    Scanner.m_pCursor = pToken;                                                                                        \
    return ScanTokenInFull(Context)
        /*!use:re2c:tokens*/
#undef KEL_COMMENT
#undef KEL_TOKEN
    }
}

void BeginScanning(KelCompileContext& Context, std::string_view Text, KelScriptTokenSink* pTokens, bool bEndsWithNul)
{
    KelScannerState& Scanner = Context.m_Scanner;
    Scanner.m_pTokens = pTokens;
    if (bEndsWithNul)
    {
        KEL_CHECK(Text.data()[Text.size()] == '\0' && "BeginScanning: the text ends with a NUL");
        Scanner.m_pText = reinterpret_cast<const KelByte*>(Text.data());
    }
    else
    {
        try
        {
            Scanner.m_sBuffer.assign(Text.data(), Text.size());
        }
        catch (const std::bad_alloc&)
        {
            // The text the scanner has always given when it gets no buffer.
            throw KelScannerFatalError("out of dynamic memory in yy_scan_bytes()");
        }
        Scanner.m_pText = reinterpret_cast<const KelByte*>(Scanner.m_sBuffer.c_str());
    }
    Scanner.m_pCursor = Scanner.m_pText;
    Scanner.m_pLimit = Scanner.m_pText + Text.size();
    Scanner.m_LastTokenSpan = {};
}

void EndScanning(KelCompileContext& Context)
{
    KelScannerState& Scanner = Context.m_Scanner;
    std::string().swap(Scanner.m_sBuffer);
    Scanner.m_pText = reinterpret_cast<const KelByte*>("");
    Scanner.m_pCursor = Scanner.m_pText;
    Scanner.m_pLimit = Scanner.m_pText;
    Scanner.m_pTokens = nullptr;
    Scanner.m_pValue = nullptr;
}

void ReleaseScannedTexts(KelCompileContext& Context)
{
    Context.m_Scanner.m_pNameText = nullptr;
    std::vector<char>().swap(Context.m_Scanner.m_TokenText);
}
