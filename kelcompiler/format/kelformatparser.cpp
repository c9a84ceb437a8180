/*
 * Parses the code tokens of a script by recursive descent and records a role for each token and a
 * tree of statements, without building expression trees. Statements call the expression levels,
 * from comparison through assignment and arithmetic down to operands, and parentheses and calls
 * lead back to the top level. All of them share one position, which only Take moves forward, and
 * one depth counter. A failure anywhere throws KelStop, which Parse turns into a result and the
 * index of the token it stopped at.
 */
#include "kelformatparser.h"

#include <array>

namespace
{
// A keyword is written all in lower case or with a capital first letter.
bool IsKeyword(std::string_view Text, std::string_view LowerCase)
{
    if (Text.size() != LowerCase.size() || Text.empty())
        return false;
    const char cFirst = Text[0];
    // Only the first letter may be a capital: "while" and "While" match, "WHILE" does not.
    if (cFirst != LowerCase[0] && cFirst != LowerCase[0] - 'a' + 'A')
        return false;
    return Text.substr(1) == LowerCase.substr(1);
}

constexpr std::array<std::string_view, 8> s_aTypes = {"int",       "float",  "string",    "point",
                                                     "waypoint", "character", "object", "quaternion"};
// Comparison and logic operators share one level, and so do the four arithmetic ones: the
// formatter needs to know only that an operator is binary, not how tightly it binds.
constexpr std::array<std::string_view, 8> s_aComparisons = {"==", "!=", "<", "<=", ">", ">=", "&&", "||"};
constexpr std::array<std::string_view, 4> s_aArithmetic = {"+", "-", "/", "*"};
}

KelFormatParser::KelResult KelFormatParser::Parse(KelFormatSyntax& rSyntax, uint32_t& ruiErrorToken)
{
    rSyntax = KelFormatSyntax();
    // One role per token is set up in advance, because Take writes roles by index.
    rSyntax.m_Roles.assign(m_Tokens.size(), KelFormatRole::OPERAND);
    m_pSyntax = &rSyntax;
    m_uiNext = 0;
    // A parse that stopped by KelStop skipped its Leave calls, so the depth has to start again
    // from zero here.
    m_iDepth = 0;
    m_bTooDeep = false;
    try
    {
        while (!AtEnd())
            rSyntax.m_Outermost.push_back(ParseStatement());
    }
    catch (const KelStop&)
    {
        // Take moves on only past accepted tokens, so the position is that of the token that did
        // not fit, or the token count when the script ended too early.
        ruiErrorToken = m_uiNext;
        return m_bTooDeep ? KelResult::TOO_DEEP : KelResult::SYNTAX_ERROR;
    }
    ruiErrorToken = m_uiNext;
    return KelResult::ACCEPTED;
}

bool KelFormatParser::At(std::string_view Text) const
{
    // A string token never matches, whatever its text, so it cannot pass for punctuation or an
    // operator.
    return m_uiNext < m_Tokens.size() && !m_Tokens[m_uiNext].m_bString && m_Tokens[m_uiNext].m_Text == Text;
}

bool KelFormatParser::AtKeyword(std::string_view LowerCase) const
{
    if (m_uiNext >= m_Tokens.size())
        return false;
    const KelToken& Token = m_Tokens[m_uiNext];
    return !Token.m_bName && !Token.m_bFunction && !Token.m_bString && IsKeyword(Token.m_Text, LowerCase);
}

void KelFormatParser::Take(KelFormatRole eRole)
{
    // There is no range check here: callers have already matched the token at hand.
    m_pSyntax->m_Roles[m_uiNext] = eRole;
    ++m_uiNext;
}

void KelFormatParser::Expect(std::string_view Text, KelFormatRole eRole)
{
    if (!At(Text))
        Fail();
    Take(eRole);
}

void KelFormatParser::Fail()
{
    throw KelStop();
}

void KelFormatParser::Enter()
{
    // Level 1000 is still followed and level 1001 stops the parse. A pair of parentheses takes
    // three levels (operand, expression, assignment): "a;" reaches level 3, and with 332 pairs
    // around the a it reaches 3 + 3 * 332 = 999.
    if (++m_iDepth > m_ciMaxDepth)
    {
        m_bTooDeep = true;
        Fail();
    }
}

int KelFormatParser::ParseStatement()
{
    Enter();
    const uint32_t uiFirst = m_uiNext;
    // Built as a local and stored at the end, since nested calls append to m_Statements and could
    // move its elements.
    KelFormatStatement Statement;
    Statement.m_uiFirst = uiFirst;
    if (AtEnd())
        Fail();
    if (At(";"))
        Take(KelFormatRole::END);
    else if (AtKeyword("print"))
    {
        Take(KelFormatRole::KEYWORD);
        ParseExpression();
        Expect(";", KelFormatRole::END);
    }
    else if (AtKeyword("input"))
    {
        Take(KelFormatRole::KEYWORD);
        if (!AtName())
            Fail();
        Take(KelFormatRole::OPERAND);
        Expect(";", KelFormatRole::END);
    }
    else if (AtKeyword("if") || AtKeyword("while"))
    {
        // Noted before Take, which moves past the keyword.
        const bool bIf = AtKeyword("if");
        Statement.m_eKind = bIf ? KelFormatStatementKind::IF : KelFormatStatementKind::WHILE;
        Take(KelFormatRole::KEYWORD);
        Expect("(", KelFormatRole::OPEN);
        ParseExpression();
        Statement.m_uiCloseParenthesis = m_uiNext;
        Expect(")", KelFormatRole::CLOSE);
        Statement.m_iBody = ParseStatement();
        // The innermost open if sees the "else" first and takes it, so an "else" belongs to the
        // nearest if.
        if (bIf && AtKeyword("else"))
        {
            Statement.m_uiElse = m_uiNext;
            Take(KelFormatRole::ELSE);
            Statement.m_iElseBody = ParseStatement();
        }
    }
    else if (At("{"))
    {
        Statement.m_eKind = KelFormatStatementKind::BLOCK;
        Take(KelFormatRole::BEGIN_BLOCK);
        // At the end of the script At is false, so the loop calls ParseStatement once more, which
        // fails there; a missing "}" cannot loop forever.
        while (!At("}"))
            Statement.m_Children.push_back(ParseStatement());
        Take(KelFormatRole::END_BLOCK);
    }
    else
    {
        bool bDeclaration = false;
        for (const std::string_view Type : s_aTypes)
            bDeclaration = bDeclaration || AtKeyword(Type);
        if (bDeclaration)
        {
            // A declaration is a type word and one name: "int a;" passes, "int a = 1;" stops at
            // the "=".
            Take(KelFormatRole::KEYWORD);
            if (!AtName())
                Fail();
            Take(KelFormatRole::OPERAND);
        }
        else
            ParseExpression();
        Expect(";", KelFormatRole::END);
    }
    Statement.m_uiLast = m_uiNext - 1;
    Leave();
    // Nested statements are stored before the one that holds them: in "if (a) b;" the body gets
    // index 0 and the if index 1.
    m_pSyntax->m_Statements.push_back(std::move(Statement));
    return static_cast<int>(m_pSyntax->m_Statements.size() - 1);
}

// A comparison-level expression: an optional "!" before the first operand;
// the comparison and logic operators, one level, each followed by an
// assignment-level expression.
void KelFormatParser::ParseExpression()
{
    Enter();
    // Only the start of an expression may have "!": "!a && b" passes, "a && !b" stops at the "!",
    // and "a && (!b)" passes again.
    if (At("!"))
        Take(KelFormatRole::UNARY);
    ParseAssignment();
    for (;;)
    {
        bool bComparison = false;
        for (const std::string_view Operator : s_aComparisons)
            bComparison = bComparison || At(Operator);
        if (!bComparison)
            break;
        Take(KelFormatRole::BINARY);
        ParseAssignment();
    }
    Leave();
}

// A name, "=" and an assignment-level expression, or an arithmetic-level one.
void KelFormatParser::ParseAssignment()
{
    Enter();
    // Looks one token ahead to tell an assignment from an operand. The recursion accepts "a = b =
    // c", one level deeper for each "=".
    if (AtName() && m_uiNext + 1 < m_Tokens.size() && !m_Tokens[m_uiNext + 1].m_bString &&
        m_Tokens[m_uiNext + 1].m_Text == "=")
    {
        Take(KelFormatRole::OPERAND);
        Take(KelFormatRole::BINARY);
        ParseAssignment();
    }
    else
        ParseArithmetic();
    Leave();
}

// An optional "-" before the first operand, then operands joined by the
// four arithmetic operators.
void KelFormatParser::ParseArithmetic()
{
    // As with "!", the sign is taken only before the first operand: "a + -b" stops at the "-", "a
    // + (-b)" passes.
    if (At("-"))
        Take(KelFormatRole::UNARY);
    ParseOperand();
    for (;;)
    {
        bool bArithmetic = false;
        for (const std::string_view Operator : s_aArithmetic)
            bArithmetic = bArithmetic || At(Operator);
        if (!bArithmetic)
            break;
        Take(KelFormatRole::BINARY);
        ParseOperand();
    }
}

void KelFormatParser::ParseOperand()
{
    if (AtEnd())
        Fail();
    const KelToken& Token = m_Tokens[m_uiNext];
    if (Token.m_bName || Token.m_bNumber || Token.m_bString)
    {
        // A plain operand returns before Enter and costs no nesting level.
        Take(KelFormatRole::OPERAND);
        return;
    }
    Enter();
    if (Token.m_bFunction)
    {
        Take(KelFormatRole::OPERAND);
        Expect("(", KelFormatRole::CALL_OPEN);
        ParseArguments();
        Expect(")", KelFormatRole::CLOSE);
    }
    else if (At("("))
    {
        Take(KelFormatRole::OPEN);
        ParseExpression();
        Expect(")", KelFormatRole::CLOSE);
    }
    else
        Fail();
    Leave();
}

// Nothing, or expressions separated by commas; the first may be left out
// ("f(, a)" has the one argument a).
void KelFormatParser::ParseArguments()
{
    if (At(")"))
        return;
    if (!At(","))
        ParseExpression();
    // An expression has to follow each comma, so "f(a, )" stops at the ")".
    while (At(","))
    {
        Take(KelFormatRole::COMMA);
        ParseExpression();
    }
}
