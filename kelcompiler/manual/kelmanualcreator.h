#ifndef KELMANUALCREATOR_H
#define KELMANUALCREATOR_H

#include "kelmanualentry.h"

class KelOutputSet;

#include <vector>

// Collects the documentation of the built-in functions from the catalogue's
// rows, then writes the HTML manual into the current directory:
// "Contents.htm", an index with one link per function, and "Manual.htm", one
// block per function. Both list the functions sorted by name and number them
// in that order; the numbers tie each link to its block.
//
// All operations but AddEntry and WriteOutManual act on the newest entry.
class KelManualCreator
{
public:
    // Entries the creator holds room for; one less can be taken.
    static constexpr int m_ciMaxFuncs = 1000;

    KelManualCreator();

    // One entry per row of the catalogue, in table order: the AI functions,
    // then the driver functions.
    void AddCatalogue();

    void AddEntry(const char* pName, int iNumberOfParameters, int iReturnType);
    void SetDescriptions(const char* pFunctionDescription, const char* pReturnValueDescription);
    void SetParameterType(int iPosition, int iType);
    void SetParameterNameAndDescription(int iPosition, const char* pName, const char* pDescription);

    // Writes both files, each completely or not at all. Without entries no
    // file is created or changed. A file that cannot be written is reported
    // with one line; when Contents.htm fails, Manual.htm is left alone.
    // With a set: both files are staged in it, to be replaced with the other
    // outputs of the run (a file that cannot be opened is reported at once).
    void WriteOutManual(KelOutputSet& Outputs);
    void WriteOutManual();

    // The whole text of "Contents.htm" and of "Manual.htm", written into an
    // open file, for callers that write the manual elsewhere (into a folder,
    // beside other pages). The same bytes as WriteOutManual writes.
    void WriteContents(KelSafeOutputFile& Contents) const;
    void WriteManual(KelSafeOutputFile& Manual) const;

    // The names compared character by character, each taken as a signed 8-bit
    // value, over the length of the shorter name: below 0 when the first
    // differing character of pFirst is the smaller, above 0 when it is the
    // larger, 0 when none differs. A name that begins with the other therefore
    // compares equal to it, which makes this no order to sort by on its own.
    static int CompareEntriesByName(const KelManualEntry& First, const KelManualEntry& Second);

    // The manual's order: CompareEntriesByName where it decides, the shorter
    // name first where one name begins with the other ("Random" before
    // "RandomInt"). A strict weak order, the same on every run.
    static bool IsEntryBeforeByName(const KelManualEntry& First, const KelManualEntry& Second);

private:
    KelManualEntry& GetNewestEntry();
    // The entries in the manual's order; entry k of both files is element k.
    std::vector<const KelManualEntry*> GetSortedEntries() const;

    // Room for m_ciMaxFuncs entries, made up front; the first m_iNumEntries
    // are in use, in the order the functions were entered.
    std::vector<KelManualEntry> m_Entries;
    int m_iNumEntries = 0;
};

#endif
