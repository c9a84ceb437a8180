/*
 * Puts the process-wide compile state back to its starting values. The full reset clears the
 * symbol table, then runs the partial one, which leaves the table's symbols in place.
 */
#include "kelresetcompilestate.h"

#include "kelcompiler.h"
#include "kelflextobisonpasserstack.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

void ResetCompileState()
{
    g_SymbolTable.Clear();
    ResetCompileStateButSymbols();
}

void ResetCompileStateButSymbols()
{
    KelTreeNode::DeleteAll();
    g_pSyntaxTreeRoot = nullptr;
    g_PasserStack.Reset();
    g_pPendingIdentifier.reset();
    g_pOutermostStatementTranslator = nullptr;
    g_iLineNumber = 1;
    g_iErrorCount = 0;
    g_iConstantCounter = 0;
    g_ReportedErrors.clear();
    g_FaultSpan = {};
    g_pFaultSubject = nullptr;
    g_PendingIdentifierSpan = {};
}
