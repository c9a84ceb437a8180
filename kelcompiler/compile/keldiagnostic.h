#ifndef KELDIAGNOSTIC_H
#define KELDIAGNOSTIC_H

#include "keldiagnosticcode.h"
#include "kelsourcerange.h"

#include <string>
#include <vector>

// Something a diagnostic points at besides its fault: the signature of the
// function a call does not fit, the first declaration of a name declared
// again. KelCompiler prints no notes.
struct KelDiagnosticNote
{
    std::string m_sMessage;  // one line, no line end
    bool m_bHasRange = false;
    KelSourceRange m_Range;  // in the same source, when m_bHasRange
};

// A change of the source that a fix makes: the range replaced by the text
// (an empty range inserts it).
struct KelDiagnosticEdit
{
    KelSourceRange m_Range;
    std::string m_sNewText;
};

// A fix of a warning that an editor may offer ("Keep what it does: (1 + 2)
// * 3"), its edits in source order.
struct KelDiagnosticFix
{
    std::string m_sTitle;
    std::vector<KelDiagnosticEdit> m_Edits;
};

// One diagnostic of a compile.
struct KelDiagnostic
{
    // The error code (1, 2, 4, ... 15), or 0 for a message that carries no
    // code (a script too long for the byte code's 16-bit operands); a
    // warning's is g_ciFirstWarningCode plus its number.
    int m_iCode = 0;
    // The message as KelCompiler prints it after "error Cnnnn: ", without
    // the line end: "assign expression: cannot perform type conversion".
    std::string m_sMessage;
    // The line KelCompiler prints: where the scanner was when the fault was
    // noticed (after a missing ";" that is the next line; an undeclared
    // name is reported at the next name or at the end of the input).
    int m_iPrintedLine = 1;
    // What is at fault: the token a syntax error was noticed at, the
    // undeclared name itself, the operator's expression, the argument, the
    // call, the second declaration.
    KelSourceRange m_Range;
    std::vector<KelDiagnosticNote> m_Notes;
    // Exactly what KelCompiler prints for it, line end included (empty for
    // a warning, which KelCompiler never prints).
    std::string m_sPrintedText;
    KelDiagnosticSeverity m_eSeverity = KelDiagnosticSeverity::Error;
    // Warnings only: the fixes an editor may offer.
    std::vector<KelDiagnosticFix> m_Fixes;

    bool IsWarning() const { return m_eSeverity == KelDiagnosticSeverity::Warning; }
};

#endif
