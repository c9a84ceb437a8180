#ifndef KELCOMPILESTATE_H
#define KELCOMPILESTATE_H

#include "kelreportederror.h"
#include "keltextspan.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class KelArena;
class KelSymbol;
class KelTreeNode;
class KelWarningAnalyzer;

// Longest source file name the command line accepts.
constexpr size_t g_ciMaxSourceFilenameLength = 500;

// The state one compile shares between the scanner, the parser, the tree,
// the argument collectors, the code generator and the diagnostics. Every
// compile has its own (the compile context holds it, KelCompileContext), so
// compiles on several threads never meet; nothing of it is process-wide.
//
// Faults are values: every check hands ReportError the place and the subject
// of its fault together with the message, and the record goes into
// m_ReportedErrors, the compile's sink. Nobody sets a place beforehand.
class KelCompileState
{
public:
    // The tree's nodes are made in SyntaxTreeArena, which outlives the
    // state (the compiler object keeps it for the next compile).
    explicit KelCompileState(KelArena& SyntaxTreeArena) : m_SyntaxTreeArena(SyntaxTreeArena) {}
    KelCompileState(const KelCompileState&) = delete;
    KelCompileState& operator=(const KelCompileState&) = delete;

    // Counts one error and takes it down at m_iLineNumber: the fault stands
    // at Span, and pSubject (the function a call does not fit, the name
    // declared again) is what its notes speak of. "<source>(<line>) : error
    // C<code>: <message>" is what KelCompiler prints for it.
    void ReportError(const char* pMessage, int iCode, const KelTextSpan& Span, const KelSymbol* pSubject = nullptr);
    void ReportError(const std::string& sMessage, int iCode, const KelTextSpan& Span,
                     const KelSymbol* pSubject = nullptr);
    // Code 1 and code 9 reports of an identifier standing at Span; null gives
    // the syntax error text.
    void ReportUndeclaredIdentifier(const char* pIdentifier, const KelTextSpan& Span);
    void ReportWastedIdentifier(const char* pIdentifier, const KelTextSpan& Span);
    // A message without a code (the byte code's limits), printed as it is,
    // for line iLine.
    void ReportUncoded(const char* pMessage, int iLine);
    // A warning (code g_ciFirstWarningCode + n), which counts no error and
    // goes to m_ReportedWarnings; the message has no line end.
    void ReportWarning(std::string sMessage, int iCode, const KelTextSpan& Span, const KelSymbol* pSubject = nullptr,
                       std::vector<KelReportedFix> Fixes = {});

    // The compile state proper, one member for each variable of the
    // process-wide state a compile once kept:
    std::string m_szSourceFilename;   // g_szSourceFilename: the source's name as the diagnostics print it
    int m_iLineNumber = 1;            // g_iLineNumber: current source line, advanced by the scanner
    int m_iErrorCount = 0;            // g_iErrorCount: script errors of this compile
    int m_iConstantCounter = 0;       // g_iConstantCounter: numbers the literal constants
    KelTreeNode* m_pSyntaxTreeRoot = nullptr; // g_pSyntaxTreeRoot: set when the parser accepts the input
    std::unique_ptr<std::string> m_pPendingIdentifier; // g_pPendingIdentifier: an undeclared name not yet reported
    KelTextSpan m_PendingIdentifierSpan; // where the pending identifier stands
    // Every diagnostic of this compile, in the order it was reported.
    std::vector<KelReportedError> m_ReportedErrors;
    // The warnings of this compile, in the order they were reported; only
    // a compile that asks for warnings has an analyzer, which reports them.
    std::vector<KelReportedError> m_ReportedWarnings;
    KelWarningAnalyzer* m_pWarningAnalyzer = nullptr;
    // Where the syntax tree's nodes live (the syntax-tree arena).
    KelArena& m_SyntaxTreeArena;

private:
    void ReportIdentifier(const char* pIdentifier, const char* pEnding, int iCode, const KelTextSpan& Span);
};

#endif
