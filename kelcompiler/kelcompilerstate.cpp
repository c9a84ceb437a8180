/*
 * Holds the global state that a compile works on and puts it back to its starting values.
 */
#include "kelcompiler.h"

#include "kelflextobisonpasserstack.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

std::string g_szSourceFilename;
int g_iLineNumber = 1;
int g_iErrorCount = 0;
int g_iConstantCounter = 0;
KelTreeNode* g_pSyntaxTreeRoot = nullptr;
std::unique_ptr<std::string> g_pPendingIdentifier;
KelScriptCodeGenerator* g_pScriptCodeGenerator = nullptr;

void ResetCompileState()
{
    g_SymbolTable.Clear();
    KelTreeNode::DeleteAll();
    g_pSyntaxTreeRoot = nullptr;
    g_PasserStack.Reset();
    g_pPendingIdentifier.reset();
    // Only the pointer is cleared; nothing is deleted here. g_szSourceFilename keeps its value
    // through a reset.
    g_pScriptCodeGenerator = nullptr;
    g_iLineNumber = 1;
    g_iErrorCount = 0;
    g_iConstantCounter = 0;
}
