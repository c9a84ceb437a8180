#ifndef KELCLOCATEDDIAGNOSTIC_H
#define KELCLOCATEDDIAGNOSTIC_H

#include "kelcoptions.h"

#include <string>
#include <vector>

struct KelDiagnostic;
class KelLineIndex;

// Where in a script something stands, as people and editors count: lines
// and columns from 1, columns in the unit asked for (characters by default,
// a byte that starts no valid UTF-8 sequence counting as one; or bytes; or
// screen columns). The end is one past the last character.
struct KelcPosition
{
    int m_iLine = 1;
    int m_iColumn = 1;
    int m_iEndLine = 1;
    int m_iEndColumn = 1;
};

// A diagnostic of one script, ready to print in any format.
struct KelcLocatedDiagnostic
{
    struct Note
    {
        std::string m_sMessage;
        // A note without a place of its own stands at its diagnostic's.
        bool m_bHasPosition = false;
        KelcPosition m_Position;
    };

    // The script's name as it was given on the command line.
    std::string m_sFile;
    // 1 to 15; 0 for a message without a code; a warning's, 1001 on.
    int m_iCode = 0;
    // A warning, with its option's name ("precedence"); bAsError when
    // -Werror makes it fail its script.
    bool m_bWarning = false;
    bool m_bWarningAsError = false;
    std::string m_sOption;
    std::string m_sMessage;
    KelcPosition m_Position;
    std::vector<Note> m_Notes;

    // "C0007", "W0001"; empty for code 0.
    std::string GetCodeText() const;
    // "error", or "warning" for a warning that does not fail its script.
    const char* GetSeverityText() const { return m_bWarning && !m_bWarningAsError ? "warning" : "error"; }

    // Places a diagnostic of the compile in the source it came from, its
    // columns counted in eUnit.
    static KelcLocatedDiagnostic Locate(const std::string& sFile, const KelDiagnostic& Diagnostic,
                                        const KelLineIndex& Lines, KelcColumnUnit eUnit = KelcColumnUnit::CHAR);
};

#endif
