#ifndef KELCOPTIONS_H
#define KELCOPTIONS_H

#include "keldiagnosticcode.h"

#include <string>
#include <utility>
#include <vector>

// How kelc writes its diagnostics on standard error.
enum class KelcDiagnosticFormat
{
    TEXT, // script.kel(12,5) : error C0007: message
    GNU,  // script.kel:12:5: error: message [C0007]
    JSON, // one JSON object per diagnostic, one per line
    SARIF // one SARIF 2.1.0 log for the whole run
};

// What a column of a diagnostic counts.
enum class KelcColumnUnit
{
    CHAR,   // characters (code points; a byte that starts no UTF-8 sequence counts as one)
    BYTE,   // bytes, as Vim's %c reads them
    DISPLAY // screen columns: a tab to the next multiple of 8, wide characters as two
};

// What one kelc command line asks for.
struct KelcOptions
{
    // The script name that stands for standard input.
    static constexpr const char* m_cpStandardInput = "-";

    // The scripts, in the order given ("-" is standard input); with --pack
    // the batch list and the archive.
    std::vector<std::string> m_Scripts;

    // --pack LIST ARCHIVE: packs the files LIST names into ARCHIVE.
    bool m_bPack = false;

    // -o FILE: the image of the one script (the map beside it).
    bool m_bHasOutput = false;
    std::string m_sOutput;
    // --out-dir DIR: the folder for every image and map.
    bool m_bHasOutputFolder = false;
    std::string m_sOutputFolder;
    bool m_bNoMap = false;
    // --name NAME: the program name stored in the image.
    bool m_bHasProgramName = false;
    std::string m_sProgramName;
    // --check: compile and report, write and remove nothing.
    bool m_bCheck = false;

    // --manual DIR and --function-table FILE.
    bool m_bHasManualFolder = false;
    std::string m_sManualFolder;
    bool m_bHasFunctionTable = false;
    std::string m_sFunctionTable;

    KelcDiagnosticFormat m_eFormat = KelcDiagnosticFormat::TEXT;
    KelcColumnUnit m_eColumnUnit = KelcColumnUnit::CHAR;
    // --sarif-output FILE: the run's SARIF log also goes to FILE.
    bool m_bHasSarifOutput = false;
    std::string m_sSarifOutput;

    // -j N, --jobs N: how many scripts are compiled at once; 0: one per
    // processor the machine has.
    int m_iJobs = 0;

    // The warnings: -Wall, -w, -Werror, and each -Wname / -Wno-name in the
    // order given (the last one of a warning counts, whatever -Wall says).
    bool m_bAllWarnings = false;
    bool m_bNoWarnings = false;
    bool m_bWarningsAreErrors = false;
    std::vector<std::pair<int, bool>> m_WarningSettings; // code, on
    // -Werror=name and -Wno-error=name in the order given.
    std::vector<std::pair<int, bool>> m_ErrorSettings; // code, an error

    bool m_bHelp = false;
    bool m_bVersion = false;

    // Whether the warning of iCode is reported.
    bool IsWarningEnabled(int iCode) const
    {
        if (m_bNoWarnings)
            return false;
        for (auto it = m_WarningSettings.rbegin(); it != m_WarningSettings.rend(); ++it)
            if (it->first == iCode)
                return it->second;
        const KelDiagnosticCode* pCode = KelDiagnosticCode::Find(iCode);
        return pCode && pCode->IsWarning() && (m_bAllWarnings || pCode->m_bOnByDefault);
    }
    // Whether the warning of iCode, when reported, fails its script.
    bool IsWarningAnError(int iCode) const
    {
        for (auto it = m_ErrorSettings.rbegin(); it != m_ErrorSettings.rend(); ++it)
            if (it->first == iCode)
                return it->second;
        return m_bWarningsAreErrors;
    }
    // Whether any warning is reported.
    bool WantsWarnings() const
    {
        for (const KelDiagnosticCode& Code : KelDiagnosticCode::GetAll())
            if (Code.IsWarning() && IsWarningEnabled(Code.m_iCode))
                return true;
        return false;
    }
};

#endif
