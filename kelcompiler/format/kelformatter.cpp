/*
 * Formats a script by changing only the white space between its tokens and comments, and proves
 * the result by compiling it again. Run compiles the source, turns the token list into items,
 * parses the code tokens, lets the layout fill the writer with the wanted gaps, and joins the old
 * items with the new gaps. The new text and its edits are handed out only if the second compile
 * gives the same program, the same diagnostic codes and the same tokens. Until then the result
 * holds the source text, so each early return leaves the script as it was.
 */
#include "kelformatter.h"

#include "kelformatlayout.h"
#include "kelformatparser.h"
#include "kelformatwriter.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace
{
using KelItem = KelFormatWriter::KelItem;

// Both compiles of a run go through here with the same source name and with symbols collected, so
// that their outputs can be compared and their tokens read.
KelCompileOutput CompileText(const std::string& sSourceName, std::string_view Text)
{
    KelCompileInput Input;
    Input.m_sSourceName = sSourceName;
    Input.m_Source = Text;
    Input.m_bCollectSymbols = true;
    return KelScriptCompiler::Compile(Input);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A comment's extent as the formatter keeps it: a line comment without the
// blanks at its end, a block comment that runs to the end of the script
// without the white space at its end. Both can go without changing a thing.
KelItem MakeItem(const KelScriptToken& Token, std::string_view Source)
{
    KelItem Item;
    Item.m_uiBegin = Token.m_Range.m_uiBegin;
    Item.m_uiEnd = Token.m_Range.m_uiEnd;
    Item.m_ucKind = static_cast<uint8_t>(Token.m_eKind);
    if (Token.m_eKind != KelScriptTokenKind::COMMENT)
        return Item;
    Item.m_bComment = true;
    const std::string_view Text = Source.substr(Item.m_uiBegin, Item.m_uiEnd - Item.m_uiBegin);
    Item.m_bLineComment = Text.substr(0, 2) == "//";
    const bool bClosedBlock = !Item.m_bLineComment && Text.size() >= 4 && Text.substr(Text.size() - 2) == "*/";
    if (!bClosedBlock)
    {
        const bool bLineBlanksOnly = Item.m_bLineComment;
        // The two opening characters always stay. The blanks cut off here become part of the gap
        // after the comment, so "// x" followed by three blanks ends right after the x.
        while (Item.m_uiEnd > Item.m_uiBegin + 2)
        {
            const char c = Source[Item.m_uiEnd - 1];
            // The carriage return of a CR LF line end goes as well, so that it belongs to the gap
            // and not to the comment.
            if (bLineBlanksOnly ? (c != ' ' && c != '\t' && c != '\r') : !IsBlank(c))
                break;
            --Item.m_uiEnd;
        }
    }
    return Item;
}

std::vector<KelItem> MakeItems(const KelScriptSymbols& Symbols, std::string_view Source)
{
    std::vector<KelItem> Items;
    // One item per token, in the same order and with comments included: Run uses an item's index
    // to find its token.
    Items.reserve(Symbols.m_Tokens.size());
    for (const KelScriptToken& Token : Symbols.m_Tokens)
        Items.push_back(MakeItem(Token, Source));
    return Items;
}

// The same program: the image's name, code and data table.
bool SameProgram(const KelCompileOutput& A, const KelCompileOutput& B)
{
    // Two failed compiles count as the same here, as neither has an image to compare; SameCodes
    // still has to find their diagnostics equal.
    if (A.Succeeded() != B.Succeeded())
        return false;
    if (!A.Succeeded())
        return true;
    const KelProgram& P = *A.m_pProgram;
    const KelProgram& Q = *B.m_pProgram;
    if (A.m_iNumberOfFunctionsInSymbolTable != B.m_iNumberOfFunctionsInSymbolTable ||
        std::memcmp(P.m_szName, Q.m_szName, sizeof P.m_szName) != 0 || P.m_iCodeSegmentSize != Q.m_iCodeSegmentSize ||
        (P.m_iCodeSegmentSize > 0 &&
         std::memcmp(P.m_pCodeSegment.get(), Q.m_pCodeSegment.get(), static_cast<size_t>(P.m_iCodeSegmentSize)) != 0) ||
        P.m_DataTable.m_iDataSize != Q.m_DataTable.m_iDataSize ||
        P.m_DataTable.m_iNumberOfFunctions != Q.m_DataTable.m_iNumberOfFunctions)
        return false;
    // Kept outside the loop so that the buffers are reused from atom to atom.
    std::vector<uint8_t> DataP, DataQ;
    for (int32_t i = 0; i < P.m_DataTable.m_iDataSize; ++i)
    {
        const KelVMAtom& AtomP = *P.m_DataTable.GetAtomAt(i);
        const KelVMAtom& AtomQ = *Q.m_DataTable.GetAtomAt(i);
        uint8_t aucEntryP[KelVMAtom::m_ciStoredSize], aucEntryQ[KelVMAtom::m_ciStoredSize];
        // Both atoms are stored with the same second argument, so a difference in the bytes comes
        // from the atoms themselves.
        AtomP.StoreFixupableEntry(aucEntryP, 0);
        AtomQ.StoreFixupableEntry(aucEntryQ, 0);
        if (std::memcmp(aucEntryP, aucEntryQ, sizeof aucEntryP) != 0 ||
            AtomP.GetFixupableExtraDataSize() != AtomQ.GetFixupableExtraDataSize())
            return false;
        DataP.resize(static_cast<size_t>(AtomP.GetFixupableExtraDataSize()));
        // The sizes were found equal just above, so one size serves both buffers.
        DataQ.resize(DataP.size());
        if (!DataP.empty())
        {
            AtomP.StoreFixupableExtraData(DataP.data());
            AtomQ.StoreFixupableExtraData(DataQ.data());
            if (DataP != DataQ)
                return false;
        }
    }
    return true;
}

bool SameCodes(const KelCompileOutput& A, const KelCompileOutput& B)
{
    // The codes have to agree in number and order. Messages are left out of the comparison.
    return std::equal(A.m_Diagnostics.begin(), A.m_Diagnostics.end(), B.m_Diagnostics.begin(), B.m_Diagnostics.end(),
                      [](const KelDiagnostic& X, const KelDiagnostic& Y) { return X.m_iCode == Y.m_iCode; });
}

// The same tokens and comments, each as the formatter keeps it.
bool SameTokens(std::string_view SourceA, const std::vector<KelItem>& ItemsA, const KelCompileOutput& B,
                std::string_view SourceB)
{
    const std::vector<KelScriptToken>& TokensB = B.m_Symbols.m_Tokens;
    if (ItemsA.size() != TokensB.size())
        return false;
    for (size_t i = 0; i < ItemsA.size(); ++i)
    {
        if (ItemsA[i].m_ucKind != static_cast<uint8_t>(TokensB[i].m_eKind))
            return false;
        // The new token is trimmed by the same rule as the old item; otherwise a comment with
        // blanks at its end would differ from its trimmed form.
        const KelItem ItemB = MakeItem(TokensB[i], SourceB);
        if (SourceA.substr(ItemsA[i].m_uiBegin, ItemsA[i].m_uiEnd - ItemsA[i].m_uiBegin) !=
            SourceB.substr(ItemB.m_uiBegin, ItemB.m_uiEnd - ItemB.m_uiBegin))
            return false;
    }
    return true;
}

// The gaps a range formats: from the one before the first outermost
// statement it touches to the one after the last, with a comment on the line
// of that statement's last token, and the comments before the first
// statement of the script and after its last when those are among them.
// False when the range touches no statement.
bool SelectGaps(const KelFormatSyntax& Syntax, const std::vector<uint32_t>& ItemOfToken,
                const std::vector<KelItem>& Items, std::string_view Source, uint32_t uiBegin, uint32_t uiEnd,
                size_t& ruiFirstGap, size_t& ruiLastGap)
{
    bool bAny = false;
    for (const int iStatement : Syntax.m_Outermost)
    {
        const KelFormatStatement& S = Syntax.m_Statements[static_cast<size_t>(iStatement)];
        const uint32_t uiFirstItem = ItemOfToken[S.m_uiFirst];
        const uint32_t uiLastItem = ItemOfToken[S.m_uiLast];
        const uint32_t uiStart = Items[uiFirstItem].m_uiBegin;
        const uint32_t uiStop = Items[uiLastItem].m_uiEnd;
        // An empty range is a cursor and touches a statement at either end; any other range has to
        // overlap it. For a statement from 10 to 20, the cursor 20 touches, while the range 20 to
        // 25 does not.
        const bool bTouches =
            uiBegin == uiEnd ? uiStart <= uiBegin && uiBegin <= uiStop : uiStart < uiEnd && uiBegin < uiStop;
        if (!bTouches)
            continue;
        if (!bAny)
            ruiFirstGap = uiFirstItem;
        // Outermost statements come in source order, so the last one touched sets the final value.
        // Gap k + 1 is the one right after item k.
        ruiLastGap = uiLastItem + 1;
        bAny = true;
    }
    if (!bAny)
        return false;
    // Moves the end past comments on the same line. In "a; // x" followed by "b;" on the next
    // line, the items are a, ";", the comment and b: a range in the first statement starts with
    // last gap 2, and the comment makes it 3.
    while (ruiLastGap < Items.size() && Items[ruiLastGap].m_bComment &&
           Source.substr(Items[ruiLastGap - 1].m_uiEnd, Items[ruiLastGap].m_uiBegin - Items[ruiLastGap - 1].m_uiEnd)
                   .find('\n') == std::string_view::npos)
        ++ruiLastGap;
    // Gap 0 takes in the comments before the first statement, which belong to no statement.
    if (ruiFirstGap == ItemOfToken[Syntax.m_Statements[static_cast<size_t>(Syntax.m_Outermost.front())].m_uiFirst])
        ruiFirstGap = 0;
    if (ruiLastGap == ItemOfToken[Syntax.m_Statements[static_cast<size_t>(Syntax.m_Outermost.back())].m_uiLast] + 1)
        ruiLastGap = Items.size();
    return true;
}

bool IsSyntaxDiagnostic(const KelDiagnostic& Diagnostic)
{
    // Searching backwards from position 0 can match only at the start of the message.
    return Diagnostic.m_iCode == 15 || Diagnostic.m_sMessage.rfind("syntax error", 0) == 0;
}

// A script keeps its line ends: CR LF when its first line ends so.
std::string LineEndOf(std::string_view Source)
{
    const size_t uiNewline = Source.find('\n');
    // A script without a line end gets LF. The test for a position above 0 protects the look at
    // the character before it when the script begins with a newline.
    return uiNewline != std::string_view::npos && uiNewline > 0 && Source[uiNewline - 1] == '\r' ? "\r\n" : "\n";
}
}

std::string KelFormatResult::GetReason() const
{
    switch (m_eStatus)
    {
    case KelFormatStatus::FORMATTED:
        return std::string();
    case KelFormatStatus::SYNTAX_ERRORS:
        return "the script has syntax errors: it is left as it is";
    case KelFormatStatus::NESTED_TOO_DEEPLY:
        return "the script is nested more than " + std::to_string(KelFormatParser::m_ciMaxDepth) +
               " levels deep: it is left as it is";
    case KelFormatStatus::NOT_VERIFIED:
        return "internal error: the formatted script would not compile the same: it is left as it is";
    case KelFormatStatus::OUT_OF_MEMORY:
        return "out of memory: the script is left as it is";
    }
    // Reached only by a value outside the enumeration.
    return std::string();
}

KelFormatter::KelFormatter(KelFormatOptions Options) : m_Options(Options)
{
    // Out-of-range widths are moved to the nearest limit: 0 becomes 1 and 40 becomes 16.
    m_Options.m_iIndentWidth = std::clamp(m_Options.m_iIndentWidth, 1, 16);
}

KelFormatResult KelFormatter::Format(const std::string& sSourceName, std::string_view Source) const
{
    return Run(sSourceName, Source, false, 0, 0);
}

KelFormatResult KelFormatter::FormatRange(const std::string& sSourceName, std::string_view Source, uint32_t uiBegin,
                                          uint32_t uiEnd) const
{
    // A range given backwards becomes a cursor at its begin: 30 to 10 is treated as 30 to 30.
    return Run(sSourceName, Source, true, uiBegin, std::max(uiBegin, uiEnd));
}

KelFormatResult KelFormatter::Run(const std::string& sSourceName, std::string_view Source, bool bRange,
                                  uint32_t uiBegin, uint32_t uiEnd) const
{
    KelFormatResult Result;
    Result.m_sText.assign(Source);
    Result.m_Compile = CompileText(sSourceName, Source);
    const KelCompileOutput& Compile = Result.m_Compile;
    if (Compile.m_bOutOfMemory || Compile.m_bScannerFatalError)
    {
        Result.m_eStatus = KelFormatStatus::OUT_OF_MEMORY;
        return Result;
    }

    const std::vector<KelItem> Items = MakeItems(Compile.m_Symbols, Source);
    std::vector<uint32_t> ItemOfToken;
    std::vector<KelFormatParser::KelToken> Tokens;
    for (size_t i = 0; i < Items.size(); ++i)
    {
        if (Items[i].m_bComment)
            continue;
        const KelScriptToken& Given = Compile.m_Symbols.m_Tokens[i];
        KelFormatParser::KelToken& Token = Tokens.emplace_back();
        // A view into Source, not a copy, so Source has to outlive the parse.
        Token.m_Text = Source.substr(Items[i].m_uiBegin, Items[i].m_uiEnd - Items[i].m_uiBegin);
        Token.m_bFunction = Given.m_eKind == KelScriptTokenKind::FUNCTION;
        Token.m_bName = Given.m_eKind == KelScriptTokenKind::NAME;
        Token.m_bNumber = Given.m_eKind == KelScriptTokenKind::NUMBER;
        Token.m_bString = Given.m_eKind == KelScriptTokenKind::STRING;
        ItemOfToken.push_back(static_cast<uint32_t>(i));
    }

    KelFormatSyntax Syntax;
    uint32_t uiErrorToken = 0;
    const KelFormatParser::KelResult eParse = KelFormatParser(Tokens).Parse(Syntax, uiErrorToken);
    // The compiler's word is taken along with the parser's: if either finds a syntax error, the
    // script is not touched.
    const bool bCompilerSaysSyntax =
        std::any_of(Compile.m_Diagnostics.begin(), Compile.m_Diagnostics.end(), IsSyntaxDiagnostic);
    if (eParse != KelFormatParser::KelResult::ACCEPTED || bCompilerSaysSyntax)
    {
        Result.m_eStatus = eParse == KelFormatParser::KelResult::TOO_DEEP ? KelFormatStatus::NESTED_TOO_DEEPLY
                                                                            : KelFormatStatus::SYNTAX_ERRORS;
        // When the parser accepted the script and only the compiler objected, the index equals the
        // token count, so the error is placed as an empty range at the end of the source.
        if (uiErrorToken < Tokens.size())
        {
            Result.m_uiErrorBegin = Items[ItemOfToken[uiErrorToken]].m_uiBegin;
            Result.m_uiErrorEnd = Items[ItemOfToken[uiErrorToken]].m_uiEnd;
        }
        else
            Result.m_uiErrorBegin = Result.m_uiErrorEnd = static_cast<uint32_t>(Source.size());
        return Result;
    }

    KelFormatWriter Writer(Source, Items, LineEndOf(Source), m_Options.m_iIndentWidth);
    // The whole script is laid out even for a range, so a gap comes out the same whether all or
    // only part of the script is formatted.
    KelFormatLayout(Syntax, ItemOfToken, Writer).Run();

    // Gap k stands before item k.
    size_t uiFirstGap = 0;
    // There is one gap more than there are items: the last one stands after the last item.
    size_t uiLastGap = Items.size();
    if (bRange && !SelectGaps(Syntax, ItemOfToken, Items, Source, uiBegin, uiEnd, uiFirstGap, uiLastGap))
        return Result;

    // What the layout no longer needs goes before the second compile.
    std::vector<KelFormatParser::KelToken>().swap(Tokens);
    Syntax = KelFormatSyntax();
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<uint32_t>().swap(ItemOfToken);
    // The later comparison needs only Items and Source from the first compile. From here on the
    // caller's m_Compile has no symbols, whereas the returns above keep them.
    Result.m_Compile.m_Symbols = KelScriptSymbols();

    std::string sText;
    // Leaves room for a quarter more text to save reallocations; the string still grows if that is
    // too little.
    sText.reserve(Source.size() + Source.size() / 4);
    std::vector<KelFormatEdit> Edits;
    for (size_t k = 0; k <= Items.size(); ++k)
    {
        // The gaps and items together cover the source from start to end without overlap, so
        // copying them in turn loses nothing.
        const uint32_t uiGapBegin = k == 0 ? 0 : Items[k - 1].m_uiEnd;
        const uint32_t uiGapEnd = k < Items.size() ? Items[k].m_uiBegin : static_cast<uint32_t>(Source.size());
        const std::string_view Old = Source.substr(uiGapBegin, uiGapEnd - uiGapBegin);
        std::string sGap = k >= uiFirstGap && k <= uiLastGap ? Writer.GetGap(k) : std::string();
        // Only gaps that really change become edits. Their positions refer to the source, not to
        // the new text, and they come in ascending order. In "a=1;" gap 1 is the empty range 1 to
        // 1, and its edit puts a blank there.
        if (k >= uiFirstGap && k <= uiLastGap && Old != sGap)
        {
            // The gap has to be appended before the next line moves it into the edit.
            sText += sGap;
            Edits.push_back({uiGapBegin, uiGapEnd, std::move(sGap)});
        }
        else
            sText += Old;
        if (k < Items.size())
            sText.append(Source.substr(Items[k].m_uiBegin, Items[k].m_uiEnd - Items[k].m_uiBegin));
    }
    // Without a change there is nothing to prove, which saves the second compile.
    if (Edits.empty())
        return Result;

    const KelCompileOutput Check = CompileText(sSourceName, sText);
    if (Check.m_bOutOfMemory || Check.m_bScannerFatalError)
    {
        Result.m_eStatus = KelFormatStatus::OUT_OF_MEMORY;
        return Result;
    }
    // Each check catches what the others could miss: a script that does not compile has no image
    // to compare, and a changed comment would not show in the image. Check's token ranges point
    // into sText, so sText must not be moved before this.
    if (!SameProgram(Compile, Check) || !SameCodes(Compile, Check) || !SameTokens(Source, Items, Check, sText))
    {
        Result.m_eStatus = KelFormatStatus::NOT_VERIFIED;
        return Result;
    }
    // Text and edits are set together, so a caller can use either: applying the edits to the
    // source gives this text.
    Result.m_sText = std::move(sText);
    Result.m_Edits = std::move(Edits);
    return Result;
}
