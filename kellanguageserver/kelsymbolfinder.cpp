/*
 * Works out what the cursor is on and where else the same thing occurs, from the document's tokens
 * and symbols. FindTarget classifies the token at an offset, and its result is the input of
 * FindOccurrences, which compares kind and text. The two predicates decide by the neighbouring
 * token instead, with comments passed over. Targets and occurrences hold pointers into the
 * document's own lists, so they must not outlive those lists.
 */
#include "kelsymbolfinder.h"

#include "keldocument.h"

namespace
{
// The neighbour of a token, comments passed over; null at either end.
const KelScriptToken* GetNeighbour(const KelDocument& Document, const KelScriptToken& Token, int iStep)
{
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    // The index comes from pointer subtraction, so Token must be an element of this document's
    // token list; a copy of a token would give a meaningless index.
    ptrdiff_t i = &Token - Tokens.data();
    // The index is signed so that a step back from the first token gives -1 and ends the loop.
    for (i += iStep; i >= 0 && i < static_cast<ptrdiff_t>(Tokens.size()); i += iStep)
        if (Tokens[static_cast<size_t>(i)].m_eKind != KelScriptTokenKind::COMMENT)
            return &Tokens[static_cast<size_t>(i)];
    return nullptr;
}
}

KelSymbolFinder::KelTarget KelSymbolFinder::FindTarget(const KelDocument& Document, uint32_t uiOffset)
{
    KelTarget Target;
    const KelScriptToken* pToken = Document.FindToken(uiOffset);
    if (!pToken)
        return Target;
    Target.m_pToken = pToken;
    Target.m_sName = std::string(Document.GetText(pToken->m_Range));
    switch (pToken->m_eKind)
    {
    case KelScriptTokenKind::FUNCTION:
        Target.m_eKind = KelTargetKind::BUILT_IN;
        break;
    case KelScriptTokenKind::KEYWORD:
    case KelScriptTokenKind::TYPE:
    case KelScriptTokenKind::RESERVED:
        Target.m_eKind = KelTargetKind::KEYWORD;
        break;
    case KelScriptTokenKind::NAME:
    {
        // Tested before the symbol lookup, so these two names are PREDECLARED whatever the symbol
        // table holds for them.
        if (Target.m_sName == "Me" || Target.m_sName == "Player")
        {
            Target.m_eKind = KelTargetKind::PREDECLARED;
            break;
        }
        const KelScriptSymbols& Symbols = Document.GetSymbols();
        const int iSymbol = Symbols.Find(Target.m_sName);
        // A symbol alone is not enough: without a declaration in the script the name counts as
        // UNDECLARED and gets no symbol pointer.
        if (iSymbol >= 0 && Symbols.m_Symbols[static_cast<size_t>(iSymbol)].m_eKind == KelScriptSymbolKind::VARIABLE &&
            Symbols.m_Symbols[static_cast<size_t>(iSymbol)].m_bHasDeclaration)
        {
            Target.m_eKind = KelTargetKind::VARIABLE;
            Target.m_pSymbol = &Symbols.m_Symbols[static_cast<size_t>(iSymbol)];
        }
        else
            Target.m_eKind = KelTargetKind::UNDECLARED;
        break;
    }
    default:
        // Numbers, strings, comments and operators are no target. Clearing the token makes
        // FindOccurrences return an empty list for them.
        Target.m_pToken = nullptr;
        Target.m_sName.clear();
        break;
    }
    return Target;
}

std::vector<const KelScriptToken*> KelSymbolFinder::FindOccurrences(const KelDocument& Document,
                                                                   const KelTarget& Target)
{
    std::vector<const KelScriptToken*> Occurrences;
    if (!Target.m_pToken)
        return Occurrences;
    // Comparing the kind keeps out a string or comment that happens to have the same text. The
    // comparison of lengths is a cheap test before the text is fetched.
    for (const KelScriptToken& Token : Document.GetSymbols().m_Tokens)
        if (Token.m_eKind == Target.m_pToken->m_eKind &&
            Token.m_Range.m_uiEnd - Token.m_Range.m_uiBegin == Target.m_sName.size() &&
            Document.GetText(Token.m_Range) == Target.m_sName)
            Occurrences.push_back(&Token);
    return Occurrences;
}

bool KelSymbolFinder::IsDeclaration(const KelDocument& Document, const KelScriptToken& Token)
{
    const KelScriptToken* pBefore = GetNeighbour(Document, Token, -1);
    return Token.m_eKind == KelScriptTokenKind::NAME && pBefore && pBefore->m_eKind == KelScriptTokenKind::TYPE;
}

bool KelSymbolFinder::IsAssignmentTarget(const KelDocument& Document, const KelScriptToken& Token)
{
    const KelScriptToken* pAfter = GetNeighbour(Document, Token, 1);
    // The whole text of the next token must be "=", so an operator token that merely begins with
    // it does not count.
    return Token.m_eKind == KelScriptTokenKind::NAME && pAfter && Document.GetText(pAfter->m_Range) == "=";
}
