#ifndef KELFORMATSYNTAX_H
#define KELFORMATSYNTAX_H

#include <cstdint>
#include <vector>

// What the formatter knows of a script's code tokens and statements. Tokens
// are counted without the comments; a statement names its tokens by index.

// How a code token stands among its neighbours; decides the blanks around it.
enum class KelFormatRole : uint8_t
{
    OPERAND,    // a name, a number, a string, a built-in's name
    KEYWORD,    // if, while, print, input and the type words: a blank follows
    ELSE,
    BINARY,     // an operator between two operands, "=" included: blanks on both sides
    UNARY,      // "-" and "!" before an operand: nothing after
    OPEN,       // "(" of a condition or of grouping
    CALL_OPEN,  // "(" after a built-in's name: nothing before
    CLOSE,      // ")": nothing before
    COMMA,      // nothing before, a blank after
    END,        // ";": nothing before
    BEGIN_BLOCK,
    END_BLOCK,
};

enum class KelFormatStatementKind : uint8_t
{
    SIMPLE, // ";", an expression, print, input or a declaration: its tokens in a row
    IF,
    WHILE,
    BLOCK,
};

struct KelFormatStatement
{
    KelFormatStatementKind m_eKind = KelFormatStatementKind::SIMPLE;
    uint32_t m_uiFirst = 0; // the first and the last token
    uint32_t m_uiLast = 0;
    // IF and WHILE: the ")" of the condition, the statement it governs, and
    // for an IF with an else part the "else" and its statement (-1: none).
    uint32_t m_uiCloseParenthesis = 0;
    int m_iBody = -1;
    uint32_t m_uiElse = 0;
    int m_iElseBody = -1;
    // BLOCK: its statements, indices into KelFormatSyntax::m_Statements.
    std::vector<int> m_Children;
};

struct KelFormatSyntax
{
    std::vector<KelFormatRole> m_Roles;          // one per code token
    std::vector<KelFormatStatement> m_Statements; // every statement
    std::vector<int> m_Outermost;                // the script's statements, in order
};

#endif
