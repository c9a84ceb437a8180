#ifndef KELWARNINGANALYZER_H
#define KELWARNINGANALYZER_H

#include "kelreportederror.h"
#include "keltextspan.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class KelCompileState;
class KelSymbol;
class KelSymbolTable;
class KelTreeNode;

// The warnings of one compile (kelc and the language server ask for them;
// KelCompiler never does). It looks at each outermost statement's tree
// once the statement is complete, before the tree is released, and at the
// code each statement adds; at the end of the parse it looks at the
// variables. Everything it reports goes to the state's warnings.
class KelWarningAnalyzer
{
public:
    // Text is the scanned text the spans point into (for the fixes'
    // places).
    KelWarningAnalyzer(KelCompileState& State, std::string_view Text) : m_State(State), m_Text(Text) {}
    KelWarningAnalyzer(const KelWarningAnalyzer&) = delete;
    KelWarningAnalyzer& operator=(const KelWarningAnalyzer&) = delete;

    // One outermost statement, complete.
    void AnalyzeStatement(const KelTreeNode& Statement);
    // The code of an outermost statement, laid out from iCodeBefore to
    // iCodeAfter, its instructions at line iLine.
    void NoteCode(const KelTreeNode& Statement, int iCodeBefore, int iCodeAfter, int iLine);
    // The end of the parse: a block comment without its end, and the
    // variables that are never read or never set (only for a script
    // without errors, whose every statement was read).
    void Finish(const KelSymbolTable& Table);

private:
    struct KelUse
    {
        bool m_bRead = false;
        bool m_bSet = false;
        KelTextSpan m_FirstRead;
    };

    void CheckGrouping(const KelTreeNode& Node);
    void CheckAssignmentInLogic(const KelTreeNode& Node);
    void CheckNot(const KelTreeNode& Node);
    void CheckCall(const KelTreeNode& Call);
    void CheckCondition(const KelTreeNode& Statement, const char* pStatement);
    void CheckExpressionStatement(const KelTreeNode& Statement);
    // A block comment without its end, found by the scanner's rules.
    void CheckComments();

    // The place of the '(' that opens the parentheses standing right before
    // uiBegin, outermost first; uiBegin when none stands there.
    uint32_t OuterBegin(uint32_t uiBegin) const;
    std::string_view TextOf(const KelTextSpan& Span) const;

    KelCompileState& m_State;
    std::string_view m_Text;
    // The uses of the symbols, by their numbers.
    std::vector<KelUse> m_Uses;
    KelUse& GetUse(const KelSymbol& Symbol);
    // Room for AllNodes' walks.
    std::vector<const KelTreeNode*> m_Walk;
    // The nodes still to look at, each with its parent when it is the
    // parent operator's left operand without parentheses of its own.
    std::vector<std::pair<const KelTreeNode*, const KelTreeNode*>> m_Pending;
    bool m_bCodeSizeReported = false;
    bool m_bLineReported = false;
};

#endif
