#ifndef KELCOMPILER_H
#define KELCOMPILER_H

#include <cstdio>
#include <memory>
#include <string>

// Process-wide compile state, shared by the driver, the scanner, the parser
// and the diagnostics. TamCompiler::Compile resets it at the start of every
// compile.

class KelScriptCodeGenerator;
class KelTreeNode;

// Longest source file name the command line accepts.
constexpr size_t g_ciMaxSourceFilenameLength = 500;

extern std::string g_szSourceFilename;   // as typed on the command line
extern int g_iLineNumber;                // current source line, advanced by the scanner
extern int g_iErrorCount;                // script errors of the running compile
extern int g_iConstantCounter;           // numbers the literal constants
extern KelTreeNode* g_pSyntaxTreeRoot;   // set when the parser accepts the input
extern std::unique_ptr<std::string> g_pPendingIdentifier; // an undeclared name not yet reported
// Set by TamCompiler::Compile while it parses: the parser hands it every
// completed statement of the script's outermost list and keeps no tree of
// them. Without it the parser builds the whole tree.
extern KelScriptCodeGenerator* g_pScriptCodeGenerator;

#endif
