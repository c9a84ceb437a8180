/*
 * Keeps one open script's text together with the line index and the compile made from it, and
 * answers offset, range and token questions out of the two. A change of text replaces the line
 * index at once, but ReplaceText and ReplaceRange leave the earlier compile standing until Compile
 * runs. Until then the token lookups still work with offsets of the earlier text. Those lookups
 * are binary searches, so they need the tokens in order of their start offsets.
 */
#include "keldocument.h"

#include "kelprogram.h"
#include "kelscriptcompiler.h"

#include <algorithm>

namespace
{
// The -1 for a character that is no hex digit lets GetSourceName tell a real escape from a stray
// percent sign.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decides for FindToken which tokens a cursor still touches when it stands right behind their last
// character.
bool IsWordToken(KelScriptTokenKind eKind)
{
    switch (eKind)
    {
    case KelScriptTokenKind::KEYWORD:
    case KelScriptTokenKind::TYPE:
    case KelScriptTokenKind::RESERVED:
    case KelScriptTokenKind::FUNCTION:
    case KelScriptTokenKind::NAME:
    case KelScriptTokenKind::NUMBER:
        return true;
    default:
        return false;
    }
}
}

// The source name is taken from m_sUri, not from the parameter, which has been moved from by then.
// This relies on m_sUri being declared before m_sSourceName, as members are initialized in
// declaration order.
KelDocument::KelDocument(std::string sUri, int iVersion, std::string sText, KelPositionEncoding eEncoding)
    : m_sUri(std::move(sUri)), m_sSourceName(GetSourceName(m_sUri)), m_iVersion(iVersion), m_sText(std::move(sText)),
      m_eEncoding(eEncoding)
{
    Compile();
}

std::string KelDocument::GetSourceName(std::string_view Uri)
{
    const size_t uiQuery = Uri.find_first_of("?#");
    if (uiQuery != std::string_view::npos)
        Uri = Uri.substr(0, uiQuery);
    // The colon serves URIs without a slash: "untitled:Quest" gives "Quest".
    const size_t uiSlash = Uri.find_last_of("/:");
    if (uiSlash != std::string_view::npos)
        Uri.remove_prefix(uiSlash + 1);
    std::string sName;
    for (size_t i = 0; i < Uri.size(); ++i)
    {
        // An escape cut short or with other characters than hex digits is copied as it stands.
        // Decoding comes after the split at the slash, so an encoded "%2F" stays part of the name.
        if (Uri[i] == '%' && i + 2 < Uri.size() && HexValue(Uri[i + 1]) >= 0 && HexValue(Uri[i + 2]) >= 0)
        {
            sName += static_cast<char>(HexValue(Uri[i + 1]) * 16 + HexValue(Uri[i + 2]));
            i += 2;
        }
        else
            sName += Uri[i];
    }
    // A URI that ends in a slash or colon leaves no name.
    return sName.empty() ? std::string("script.kel") : sName;
}

void KelDocument::SetText(std::string sText, int iVersion)
{
    m_sText = std::move(sText);
    m_iVersion = iVersion;
    Compile();
}

void KelDocument::ReplaceText(std::string sText)
{
    m_sText = std::move(sText);
    IndexLines();
}

// Both ends are converted with the index of the text before the edit, so the conversions must come
// before the replace. The index is renewed afterwards because the next change of the same
// notification may count its positions in the text this one leaves.
void KelDocument::ReplaceRange(const KelRange& Range, std::string_view NewText)
{
    const uint32_t uiBegin = ToOffset(Range.m_Start);
    // An end before the start becomes an insertion at the start; without this the unsigned length
    // below would wrap around.
    const uint32_t uiEnd = std::max(uiBegin, ToOffset(Range.m_End));
    m_sText.replace(uiBegin, uiEnd - uiBegin, NewText);
    IndexLines();
}

// Has to follow every change of m_sText: the positions keep a view of its characters, which a
// change can move or free.
void KelDocument::IndexLines()
{
    m_pPositions = std::make_unique<KelDocumentPositions>(m_sText);
}

void KelDocument::Compile()
{
    // Comes before the size check, so that positions can be converted in a document too large to
    // compile as well.
    IndexLines();
    if (m_sText.size() > m_ciMaxCompiledSize)
    {
        // The compile's symbols and tokens would take many times the text.
        m_Compile = KelCompileOutput();
        KelDiagnostic TooLarge;
        TooLarge.m_sMessage = "the document has " + std::to_string(m_sText.size()) +
                              " bytes: the language server compiles documents of up to 16 MiB";
        m_Compile.m_Diagnostics.push_back(std::move(TooLarge));
        return;
    }
    KelCompileInput Input;
    Input.m_sSourceName = m_sSourceName;
    Input.m_Source = m_sText;
    // Holds because a std::string keeps a NUL behind its last character.
    Input.m_bSourceEndsWithNul = true;
    Input.m_bCollectSymbols = true;
    Input.m_bWarnings = true;
    if (!m_pCompiler)
        m_pCompiler = std::make_unique<KelScriptCompiler>();
    m_Compile = m_pCompiler->CompileScript(Input);
    // The warnings kelc gives without options; -Wall's are left out.
    std::erase_if(m_Compile.m_Diagnostics, [](const KelDiagnostic& Diagnostic) {
        // Errors get a null pCode here and so are kept, as is a warning whose code the lookup does
        // not find.
        const KelDiagnosticCode* pCode = Diagnostic.IsWarning() ? KelDiagnosticCode::Find(Diagnostic.m_iCode) : nullptr;
        return pCode && !pCode->m_bOnByDefault;
    });
    // Only the diagnostics and the symbols are of use here.
    m_Compile.m_pProgram.reset();
    // Swapping with an empty temporary frees the vector's storage, which clear() would keep.
    std::vector<uint8_t>().swap(m_Compile.m_Map);
}

uint32_t KelDocument::ToOffset(const KelPosition& Position) const
{
    return m_pPositions->ToOffset(Position, m_eEncoding);
}

KelRange KelDocument::ToRange(const KelSourceRange& Range) const
{
    return ToRange(Range.m_uiBegin, Range.m_uiEnd);
}

KelRange KelDocument::ToRange(uint32_t uiBegin, uint32_t uiEnd) const
{
    return m_pPositions->ToRange(uiBegin, uiEnd, m_eEncoding);
}

std::string_view KelDocument::GetText(const KelSourceRange& Range) const
{
    // The begin is limited first, so the clamp below never gets a lower bound above its upper one.
    // A range past the text gives an empty view. The view is good only until the text changes.
    const size_t uiBegin = std::min<size_t>(Range.m_uiBegin, m_sText.size());
    const size_t uiEnd = std::clamp<size_t>(Range.m_uiEnd, uiBegin, m_sText.size());
    return std::string_view(m_sText).substr(uiBegin, uiEnd - uiBegin);
}

// With tokens starting at 0, 5 and 9, offset 6 gives index 2; past the last start the result is
// the token count, which is no valid index.
size_t KelDocument::FindFirstTokenFrom(uint32_t uiOffset) const
{
    const std::vector<KelScriptToken>& Tokens = GetSymbols().m_Tokens;
    return static_cast<size_t>(
        std::lower_bound(Tokens.begin(), Tokens.end(), uiOffset,
                         [](const KelScriptToken& Token, uint32_t uiAt) { return Token.m_Range.m_uiBegin < uiAt; }) -
        Tokens.begin());
}

const KelScriptToken* KelDocument::FindToken(uint32_t uiOffset) const
{
    const std::vector<KelScriptToken>& Tokens = GetSymbols().m_Tokens;
    // The last token that starts at or before the offset.
    const size_t uiAfter = static_cast<size_t>(
        std::upper_bound(Tokens.begin(), Tokens.end(), uiOffset,
                         [](uint32_t uiAt, const KelScriptToken& Token) { return uiAt < Token.m_Range.m_uiBegin; }) -
        Tokens.begin());
    if (uiAfter == 0)
        return nullptr;
    const KelScriptToken& Token = Tokens[uiAfter - 1];
    // Between a word and what follows it ("Wait|("), the cursor means the word.
    if (Token.m_Range.m_uiBegin == uiOffset && !IsWordToken(Token.m_eKind) && uiAfter >= 2)
    {
        // In "Wait(" the word covers 0 to 4 and the parenthesis starts at 4. Offset 4 finds the
        // parenthesis first, and this step back gives the word. It needs the two to touch: with a
        // blank between them the parenthesis is kept.
        const KelScriptToken& Before = Tokens[uiAfter - 2];
        if (Before.m_Range.m_uiEnd == uiOffset && IsWordToken(Before.m_eKind))
            return &Before;
    }
    if (uiOffset < Token.m_Range.m_uiEnd)
        return &Token;
    if (uiOffset == Token.m_Range.m_uiEnd && IsWordToken(Token.m_eKind))
        return &Token;
    return nullptr;
}

const KelScriptToken* KelDocument::FindCommentOrString(uint32_t uiOffset) const
{
    const std::vector<KelScriptToken>& Tokens = GetSymbols().m_Tokens;
    // The last token that starts before the offset.
    const size_t uiFrom = FindFirstTokenFrom(uiOffset);
    if (uiFrom == 0)
        return nullptr;
    const KelScriptToken& Token = Tokens[uiFrom - 1];
    // The end is exclusive, so a cursor right behind the closing quote is outside the string.
    if (Token.m_eKind == KelScriptTokenKind::STRING)
        return uiOffset < Token.m_Range.m_uiEnd ? &Token : nullptr;
    if (Token.m_eKind != KelScriptTokenKind::COMMENT || uiOffset > Token.m_Range.m_uiEnd)
        return nullptr;
    if (uiOffset < Token.m_Range.m_uiEnd)
        return &Token;
    // At its end: a line comment goes on to the line's end, and a block
    // comment without its "*/" to the end of the text.
    const std::string_view Comment = GetText(Token.m_Range);
    return Comment.starts_with("//") || Comment.size() < 4 || !Comment.ends_with("*/") ? &Token : nullptr;
}
