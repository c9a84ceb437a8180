#ifndef KELCARCHIVEPACKER_H
#define KELCARCHIVEPACKER_H

#include <string>

class KelcDiagnosticPrinter;

// kelc --pack LIST ARCHIVE: packs the files a batch list names into an
// archive with the batcher itself, so the archive is the same bytes as
// KelScriptBatcher's, but reports a failure by its exit status as well, so
// that a build whose archive cannot be written fails.
class KelcArchivePacker
{
public:
    // Packs, reports a failure through Printer and returns kelc's exit
    // status: 0 the archive was written, 2 it was not (an older one stays).
    static int Pack(const std::string& sList, const std::string& sArchive, KelcDiagnosticPrinter& Printer);
};

#endif
