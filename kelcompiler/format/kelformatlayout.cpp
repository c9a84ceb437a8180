/*
 * Walks the statement tree of a parsed script and tells the writer, token by token, what separates
 * each token from the one before it and how far a new line is indented. Run starts each outermost
 * statement; Statement, Body and Block call one another for nested ones, and runs of plain tokens
 * go through Tokens. The walk follows the source from left to right, so tokens reach the writer in
 * source order.
 */
#include "kelformatlayout.h"

namespace
{
using KelSeparation = KelFormatWriter::KelSeparation;

// The token on the right decides first, so a ")" or ";" is glued whatever stands before it. In
// "f(-a, b)" the "(", "-", "a", "," and ")" are all glued, and only "b" gets a blank.
KelSeparation Between(KelFormatRole eBefore, KelFormatRole eRole)
{
    switch (eRole)
    {
    case KelFormatRole::CLOSE:
    case KelFormatRole::COMMA:
    case KelFormatRole::END:
    case KelFormatRole::CALL_OPEN:
        return KelSeparation::GLUE;
    default:
        break;
    }
    switch (eBefore)
    {
    case KelFormatRole::OPEN:
    case KelFormatRole::CALL_OPEN:
    case KelFormatRole::UNARY:
        return KelSeparation::GLUE;
    default:
        return KelSeparation::SPACE;
    }
}

// A line end the source has after a comma, an operator or an opening
// parenthesis is kept: a long statement stays broken where it was.
bool KeepsLineEndAfter(KelFormatRole eRole)
{
    return eRole == KelFormatRole::COMMA || eRole == KelFormatRole::BINARY || eRole == KelFormatRole::OPEN ||
           eRole == KelFormatRole::CALL_OPEN;
}
}

void KelFormatLayout::Run()
{
    for (const int iStatement : m_Syntax.m_Outermost)
        Statement(iStatement, 0, KelSeparation::NEWLINE);
    m_rWriter.Finish();
}

void KelFormatLayout::Tokens(uint32_t uiFirst, uint32_t uiLast, int iIndent, KelSeparation eFirst)
{
    // Only the first token uses the caller's separation and indent; the rest of the run is
    // indented one step further if it lands on a new line.
    m_rWriter.Token(m_ItemOfToken[uiFirst], eFirst, iIndent, iIndent);
    for (uint32_t t = uiFirst + 1; t <= uiLast; ++t)
    {
        const uint32_t uiItem = m_ItemOfToken[t];
        // Items count comments and tokens do not, so neighbouring item numbers mean that no
        // comment stands between the two tokens.
        const bool bKeptBreak = KeepsLineEndAfter(m_Syntax.m_Roles[t - 1]) && uiItem == m_ItemOfToken[t - 1] + 1 &&
                                m_rWriter.BreaksBefore(uiItem);
        m_rWriter.Token(uiItem,
                        bKeptBreak ? KelSeparation::NEWLINE : Between(m_Syntax.m_Roles[t - 1], m_Syntax.m_Roles[t]),
                        iIndent + 1, iIndent + 1, false, true);
    }
}

void KelFormatLayout::Statement(int iStatement, int iIndent, KelSeparation eFirst)
{
    const KelFormatStatement& S = m_Syntax.m_Statements[static_cast<size_t>(iStatement)];
    switch (S.m_eKind)
    {
    case KelFormatStatementKind::SIMPLE:
        Tokens(S.m_uiFirst, S.m_uiLast, iIndent, eFirst);
        return;
    case KelFormatStatementKind::BLOCK:
        Block(iStatement, iIndent, eFirst);
        return;
    case KelFormatStatementKind::IF:
    case KelFormatStatementKind::WHILE:
        break;
    }
    // For an if or while, m_uiLast also covers the body, so the head has to stop at the closing
    // parenthesis.
    Tokens(S.m_uiFirst, S.m_uiCloseParenthesis, iIndent, eFirst);
    Body(S.m_iBody, iIndent);
    // A while never has an else body, so it leaves here too.
    if (S.m_iElseBody < 0)
        return;
    const bool bAfterBlock =
        m_Syntax.m_Statements[static_cast<size_t>(S.m_iBody)].m_eKind == KelFormatStatementKind::BLOCK;
    m_rWriter.Token(m_ItemOfToken[S.m_uiElse], bAfterBlock ? KelSeparation::SPACE : KelSeparation::NEWLINE, iIndent,
                    iIndent);
    const KelFormatStatementKind eElse = m_Syntax.m_Statements[static_cast<size_t>(S.m_iElseBody)].m_eKind;
    // The nested if keeps the indent of the outer one, so a long "else if" chain does not drift to
    // the right.
    if (eElse == KelFormatStatementKind::IF)
        Statement(S.m_iElseBody, iIndent, KelSeparation::SPACE);
    else
        Body(S.m_iElseBody, iIndent);
}

void KelFormatLayout::Body(int iStatement, int iIndent)
{
    if (m_Syntax.m_Statements[static_cast<size_t>(iStatement)].m_eKind == KelFormatStatementKind::BLOCK)
        Block(iStatement, iIndent, KelSeparation::SPACE);
    else
        Statement(iStatement, iIndent + 1, KelSeparation::NEWLINE);
}

void KelFormatLayout::Block(int iStatement, int iIndent, KelSeparation eFirst)
{
    const KelFormatStatement& S = m_Syntax.m_Statements[static_cast<size_t>(iStatement)];
    m_rWriter.Token(m_ItemOfToken[S.m_uiFirst], eFirst, iIndent, iIndent, true);
    for (const int iChild : S.m_Children)
        Statement(iChild, iIndent + 1, KelSeparation::NEWLINE);
    // With no children the "}" is glued to its "{", which gives "{}".
    m_rWriter.Token(m_ItemOfToken[S.m_uiLast], S.m_Children.empty() ? KelSeparation::GLUE : KelSeparation::NEWLINE,
                    iIndent, iIndent + 1, false, true);
}
