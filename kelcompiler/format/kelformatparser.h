#ifndef KELFORMATPARSER_H
#define KELFORMATPARSER_H

#include "kelformatsyntax.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Reads the statements of a script from its code tokens (the compile's token
// list without the comments), by the language's grammar: it accepts exactly
// the scripts the compiler's parser accepts without a syntax error, and gives
// each token its role and each statement its tokens. Recursive, with its
// depth bounded by m_ciMaxDepth; a script nested deeper is refused.
class KelFormatParser
{
public:
    // A code token: its text and what the compile took it for.
    struct KelToken
    {
        std::string_view m_Text;
        bool m_bFunction = false;
        bool m_bName = false;   // a name that is no built-in
        bool m_bNumber = false;
        bool m_bString = false;
    };

    enum class KelResult
    {
        ACCEPTED,
        SYNTAX_ERROR,
        TOO_DEEP,
    };

    // Nesting levels (statements inside statements, parentheses, calls,
    // assignments in a row) the parser follows.
    static constexpr int m_ciMaxDepth = 1000;

    explicit KelFormatParser(const std::vector<KelToken>& Tokens) : m_Tokens(Tokens) {}

    // rSyntax is complete when ACCEPTED; otherwise ruiErrorToken is the
    // token at which the parse stopped (the token count at the end).
    KelResult Parse(KelFormatSyntax& rSyntax, uint32_t& ruiErrorToken);

private:
    struct KelStop
    {
    };

    int ParseStatement();
    void ParseExpression();
    void ParseAssignment();
    void ParseArithmetic();
    void ParseOperand();
    void ParseArguments();

    bool At(std::string_view Text) const;
    bool AtKeyword(std::string_view LowerCase) const;
    bool AtName() const { return m_uiNext < m_Tokens.size() && m_Tokens[m_uiNext].m_bName; }
    bool AtEnd() const { return m_uiNext >= m_Tokens.size(); }
    // Takes the token at hand with its role; a syntax error when it is not Text.
    void Expect(std::string_view Text, KelFormatRole eRole);
    void Take(KelFormatRole eRole);
    [[noreturn]] void Fail();
    void Enter();
    void Leave() { --m_iDepth; }

    const std::vector<KelToken>& m_Tokens;
    KelFormatSyntax* m_pSyntax = nullptr;
    uint32_t m_uiNext = 0;
    int m_iDepth = 0;
    bool m_bTooDeep = false;
};

#endif
