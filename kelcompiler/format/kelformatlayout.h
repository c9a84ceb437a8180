#ifndef KELFORMATLAYOUT_H
#define KELFORMATLAYOUT_H

#include "kelformatsyntax.h"
#include "kelformatwriter.h"

#include <cstdint>
#include <vector>

// The one layout of a script: each statement on a line of its own, indented
// by its depth in blocks and in the statements of if, else and while; a "{"
// on the line of what it belongs to, its "}" on a line of its own (an empty
// block is "{}"); "} else" on one line, "else if" kept together; one blank
// around binary operators, after commas and keywords, none inside
// parentheses, before "(" of a call, after "-" and "!" or before ";".
// A statement goes on one line, unless the source breaks it after a comma,
// an operator or an opening parenthesis, or a comment breaks it: then it
// goes on on the next line, indented one step further. The "//" comments
// after code on consecutive lines are lined up.
class KelFormatLayout
{
public:
    KelFormatLayout(const KelFormatSyntax& Syntax, const std::vector<uint32_t>& ItemOfToken, KelFormatWriter& rWriter)
        : m_Syntax(Syntax), m_ItemOfToken(ItemOfToken), m_rWriter(rWriter)
    {
    }

    // Lays out every statement and the comments after them.
    void Run();

private:
    using KelSeparation = KelFormatWriter::KelSeparation;

    void Statement(int iStatement, int iIndent, KelSeparation eFirst);
    void Body(int iStatement, int iIndent);
    void Block(int iStatement, int iIndent, KelSeparation eFirst);
    void Tokens(uint32_t uiFirst, uint32_t uiLast, int iIndent, KelSeparation eFirst);

    const KelFormatSyntax& m_Syntax;
    const std::vector<uint32_t>& m_ItemOfToken;
    KelFormatWriter& m_rWriter;
};

#endif
