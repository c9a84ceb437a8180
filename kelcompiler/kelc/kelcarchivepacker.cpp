/*
 * Runs the batcher on a list and turns its yes-or-no result into an exit status. The batcher's
 * messages go to a string, so a failure reaches the user as one sentence through the printer, in
 * the run's diagnostic format.
 */
#include "kelcarchivepacker.h"

#include "kelbatcher.h"
#include "kelcdiagnosticprinter.h"
#include "kelcrun.h"

#include <sstream>
#include <string_view>

int KelcArchivePacker::Pack(const std::string& sList, const std::string& sArchive, KelcDiagnosticPrinter& Printer)
{
    std::ostringstream Messages;
    KelBatcher Batcher;
    const bool bPacked = Batcher.BuildArchive(sList.c_str(), sArchive.c_str(), Messages);
    int iStatus = KelcRun::m_ciCompiled;
    if (!bPacked)
    {
        // The batcher's message ("ERROR : Could not write output file"),
        // without its prefix and line end, says what went wrong.
        std::string sWhy = Messages.str();
        constexpr std::string_view Prefix = "ERROR : ";
        if (sWhy.compare(0, Prefix.size(), Prefix) == 0)
            sWhy.erase(0, Prefix.size());
        while (!sWhy.empty() && (sWhy.back() == '\n' || sWhy.back() == '\r'))
            sWhy.pop_back();
        if (sWhy.empty())
            sWhy = "Could not write output file";
        Printer.ReportProblem(sArchive, "cannot pack '" + sList + "' into '" + sArchive + "': " + sWhy);
        iStatus = KelcRun::m_ciTrouble;
    }
    // Called on success and failure alike, because the base printer flushes its stream here.
    Printer.Finish(iStatus);
    return iStatus;
}
