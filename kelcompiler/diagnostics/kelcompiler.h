#ifndef KELCOMPILER_H
#define KELCOMPILER_H

#include "kelreportederror.h"
#include "keltextspan.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Process-wide compile state, shared by the driver, the scanner, the parser
// and the diagnostics. KelScriptCompiler::Compile sets it up at the start of
// every compile and leaves it at rest at the end; nobody else sets it.

class KelOutermostStatementTranslator;
class KelSymbol;
class KelTreeNode;

// Longest source file name the command line accepts.
constexpr size_t g_ciMaxSourceFilenameLength = 500;

extern std::string g_szSourceFilename;   // the source's name as the diagnostics print it
extern int g_iLineNumber;                // current source line, advanced by the scanner
extern int g_iErrorCount;                // script errors of the running compile
extern int g_iConstantCounter;           // numbers the literal constants
extern KelTreeNode* g_pSyntaxTreeRoot;   // set when the parser accepts the input
extern std::unique_ptr<std::string> g_pPendingIdentifier; // an undeclared name not yet reported
// Set by TamCompiler::Compile while it parses: the parser hands it every
// completed statement of the script's outermost list and keeps no tree of
// them. Without it the parser builds the whole tree.
extern KelOutermostStatementTranslator* g_pOutermostStatementTranslator;

// What the next ReportError points at, and what its notes speak of: set by
// the parser and the scanner right before they build, check or report.
extern KelTextSpan g_FaultSpan;
extern const KelSymbol* g_pFaultSubject;
// Where the pending identifier stands.
extern KelTextSpan g_PendingIdentifierSpan;
// Every diagnostic of the running compile, in the order it was reported.
extern std::vector<KelReportedError> g_ReportedErrors;

#endif
