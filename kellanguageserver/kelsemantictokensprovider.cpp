/*
 * Turns the token list of a script into the flat number array that editors use for colouring.
 * Classify gives a token its type and modifier bits, Encode cuts it at line ends and appends five
 * numbers per piece, and Tokens wraps the array as the reply. The numbers have a meaning only
 * together with GetLegend. Each piece is placed relative to the one before it, so the tokens must
 * come in source order.
 */
#include "kelsemantictokensprovider.h"

#include "keldocument.h"
#include "kelsymbolfinder.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace
{
// The values are indices into the "tokenTypes" list of GetLegend, so a new type must take the same
// place in both.
enum KelTokenType : uint32_t
{
    TYPE_FUNCTION,
    TYPE_VARIABLE,
    TYPE_TYPE,
    TYPE_KEYWORD,
    TYPE_NUMBER,
    TYPE_STRING,
    TYPE_COMMENT,
    TYPE_OPERATOR,
};

// Bit n stands for entry n of "tokenModifiers": READONLY with DEFAULT_LIBRARY is 2 + 4 = 6.
enum KelTokenModifier : uint32_t
{
    MODIFIER_DECLARATION = 1u << 0,
    MODIFIER_READONLY = 1u << 1,
    MODIFIER_DEFAULT_LIBRARY = 1u << 2,
};

// The type and modifiers of a token; false for one that gets none.
bool Classify(const KelDocument& Document, const KelScriptToken& Token, uint32_t& ruiType, uint32_t& ruiModifiers)
{
    ruiModifiers = 0;
    switch (Token.m_eKind)
    {
    case KelScriptTokenKind::FUNCTION:
        ruiType = TYPE_FUNCTION;
        ruiModifiers = MODIFIER_DEFAULT_LIBRARY;
        return true;
    case KelScriptTokenKind::NAME:
    {
        ruiType = TYPE_VARIABLE;
        const std::string_view Name = Document.GetText(Token.m_Range);
        if (Name == "Me" || Name == "Player")
            ruiModifiers = MODIFIER_READONLY | MODIFIER_DEFAULT_LIBRARY;
        else if (KelSymbolFinder::IsDeclaration(Document, Token))
            ruiModifiers = MODIFIER_DECLARATION;
        return true;
    }
    case KelScriptTokenKind::TYPE:
        ruiType = TYPE_TYPE;
        return true;
    case KelScriptTokenKind::KEYWORD:
    case KelScriptTokenKind::RESERVED:
        ruiType = TYPE_KEYWORD;
        return true;
    case KelScriptTokenKind::NUMBER:
        ruiType = TYPE_NUMBER;
        return true;
    case KelScriptTokenKind::STRING:
        ruiType = TYPE_STRING;
        return true;
    case KelScriptTokenKind::COMMENT:
        ruiType = TYPE_COMMENT;
        return true;
    case KelScriptTokenKind::OPERATOR:
        ruiType = TYPE_OPERATOR;
        return true;
    default:
        return false;
    }
}
}

json KelSemanticTokensProvider::GetLegend()
{
    return {{"tokenTypes", {"function", "variable", "type", "keyword", "number", "string", "comment", "operator"}},
            {"tokenModifiers", {"declaration", "readonly", "defaultLibrary"}}};
}

std::vector<uint32_t> KelSemanticTokensProvider::Encode(const KelDocument& Document)
{
    const KelDocumentPositions& Positions = Document.GetPositions();
    const KelPositionEncoding eEncoding = Document.GetEncoding();
    std::vector<uint32_t> Data;
    Data.reserve(Document.GetSymbols().m_Tokens.size() * 5);
    uint32_t uiLastLine = 0;
    uint32_t uiLastStart = 0;
    for (const KelScriptToken& Token : Document.GetSymbols().m_Tokens)
    {
        uint32_t uiType = 0;
        uint32_t uiModifiers = 0;
        if (!Classify(Document, Token, uiType, uiModifiers))
            continue;
        // The end is held to the text's size, so the loop below cannot run beyond the text.
        const uint32_t uiEnd = std::min<uint32_t>(Token.m_Range.m_uiEnd, static_cast<uint32_t>(Document.GetText().size()));
        uint32_t uiBegin = Token.m_Range.m_uiBegin;
        // One piece per line the token touches.
        while (uiBegin < uiEnd)
        {
            const int iLine = Positions.GetLine(uiBegin);
            const uint32_t uiPieceEnd = std::min(uiEnd, Positions.GetLineEnd(iLine));
            // A piece without length adds nothing and leaves the last position alone, so the next
            // delta still counts from a piece that is in the array.
            if (uiPieceEnd > uiBegin)
            {
                const KelPosition Start = Positions.ToPosition(uiBegin, eEncoding);
                const uint32_t uiLine = static_cast<uint32_t>(Start.m_iLine);
                const uint32_t uiStart = static_cast<uint32_t>(Start.m_iCharacter);
                Data.push_back(uiLine - uiLastLine);
                Data.push_back(uiLine == uiLastLine ? uiStart - uiLastStart : uiStart);
                // The length is in units of the document's position encoding, as the starts are,
                // and not in bytes.
                Data.push_back(static_cast<uint32_t>(Positions.CountUnits(uiBegin, uiPieceEnd, eEncoding)));
                Data.push_back(uiType);
                Data.push_back(uiModifiers);
                uiLastLine = uiLine;
                uiLastStart = uiStart;
            }
            if (iLine + 1 >= Positions.GetLineCount())
                break;
            // Goes on at the next line's start; the maximum keeps the walk from stepping back
            // before the piece just handled.
            uiBegin = std::max(uiPieceEnd, Positions.GetLineStart(iLine + 1));
        }
    }
    return Data;
}

json KelSemanticTokensProvider::Tokens(const KelDocument& Document)
{
    return {{"data", Encode(Document)}};
}
