/*
 * Collects function entries and writes them as two HTML files tied together by number. AddEntry
 * starts an entry and the setters fill it until the next AddEntry, so calls must come in that
 * order; AddCatalogue does this for each catalogue row. Each file sorts the entries anew and uses
 * the position in the sorted list as the number, so the files match only if no entry is added
 * between writing one and the other. Output goes through a KelOutputSet, which is either the
 * caller's or one made and committed here.
 */
#include "kelmanualcreator.h"

#include "kelcataloguerow.h"
#include "kelcheck.h"
#include "keloutputset.h"
#include "kelprinttext.h"
#include "kelsafeoutputfile.h"

#include <algorithm>
#include <string>

namespace
{
const char s_szContentsFilename[] = "Contents.htm";
const char s_szManualFilename[] = "Manual.htm";

// The pieces of Contents.htm, written exactly as they stand; the file has no
// line breaks.
const char s_szContentsHeader[] =
    "<!-- CONTENTS_HEADER --><HTML><BODY BGCOLOR=DDDDEE><A HREF=\"Information.htm\" TARGET=\"main\">"
    "Information</A><BR><BR><!-- END OF CONTENTS_HEADER -->";
// The entry's number goes between this piece and the next: entry 12 links to Manual.htm#12.
// WriteManual hands the same number to WriteOutEntry.
const char s_szContentsBlockStart[] = "<!-- CONTENTS_BLOCK --><A HREF=\"Manual.htm#";
const char s_szContentsBlockAfterNumber[] = "\" TARGET=\"main\"><FONT COLOR=000000 SIZE=1>";
const char s_szContentsBlockEnd[] = "</FONT></A><BR><!-- END OF CONTENTS_BLOCK -->";
const char s_szContentsFooter[] = "<!-- CONTENTS_FOOTER --></BODY></HTML><!-- END OF CONTENTS_FOOTER -->";

// The pieces of Manual.htm around the functions' blocks.
const char s_szManualHeader[] = "<!-- HEADER --><HTML><BODY><TABLE BORDER=0 CELLPADDING=4><!-- END OF HEADER -->";
const char s_szManualFooter[] = "<!-- FOOTER --></TABLE></BODY></HTML><!-- END OF FOOTER -->";

void ReportUnwritableFile(const char* pFilename)
{
    std::string sMessage = "KelManualCreator::WriteOutManual : could not write ";
    sMessage += pFilename;
    sMessage += "\n";
    PrintText(sMessage);
}

const std::string& GetEntryName(const KelManualEntry& Entry)
{
    // Sorting and listing both come through here, so an entry needs a name before either file is
    // written.
    KEL_CHECK(Entry.GetName() && "KelManualCreator::GetEntryName");
    return *Entry.GetName();
}
}

KelManualCreator::KelManualCreator()
    : m_Entries(static_cast<size_t>(m_ciMaxFuncs))
{
}

void KelManualCreator::AddCatalogue()
{
    for (const auto Rows : {GetAIFunctionRows(), GetDriverFunctionRows()})
    {
        for (const KelCatalogueRow& Row : Rows)
        {
            // Must come first, as the calls below act on the entry it starts. It receives the full
            // declared count, though only the leading named positions are filled in: with 2
            // arguments of which 1 is named, iNamed ends at 1 and position 1 gets neither type nor
            // name.
            AddEntry(Row.m_pName, Row.m_iNumberOfArguments, Row.m_iReturnType);
            // The typed positions come first and are the ones with names.
            int iNamed = 0;
            while (iNamed < Row.m_iNumberOfArguments && Row.m_Arguments[iNamed].m_pName)
            {
                SetParameterType(iNamed, Row.m_Arguments[iNamed].m_iType);
                ++iNamed;
            }
            SetDescriptions(Row.m_pDescription, Row.m_pReturnValueDescription);
            for (int i = 0; i < iNamed; ++i)
                SetParameterNameAndDescription(i, Row.m_Arguments[i].m_pName, Row.m_Arguments[i].m_pDescription);
        }
    }
}

void KelManualCreator::AddEntry(const char* pName, int iNumberOfParameters, int iReturnType)
{
    // Counted before the check and before GetNewestEntry, which takes the last counted slot. The
    // 999th entry raises the count to 999 and passes; a 1000th would make it 1000 and fail the
    // check.
    ++m_iNumEntries;
    KEL_CHECK(m_iNumEntries < m_ciMaxFuncs);
    KelManualEntry& Entry = GetNewestEntry();
    Entry.SetName(pName);
    Entry.SetNumberOfParameters(iNumberOfParameters);
    Entry.SetReturnType(iReturnType);
}

void KelManualCreator::SetDescriptions(const char* pFunctionDescription, const char* pReturnValueDescription)
{
    GetNewestEntry().SetDescriptions(pFunctionDescription, pReturnValueDescription);
}

void KelManualCreator::SetParameterType(int iPosition, int iType)
{
    GetNewestEntry().GetParameter(iPosition).SetType(iType);
}

void KelManualCreator::SetParameterNameAndDescription(int iPosition, const char* pName, const char* pDescription)
{
    GetNewestEntry().GetParameter(iPosition).SetNameAndDescription(pName, pDescription);
}

KelManualEntry& KelManualCreator::GetNewestEntry()
{
    // With a count of 0 the index -1 would become a huge size_t.
    KEL_CHECK(m_iNumEntries > 0 && "KelManualCreator::GetNewestEntry");
    return m_Entries[static_cast<size_t>(m_iNumEntries - 1)];
}

int KelManualCreator::CompareEntriesByName(const KelManualEntry& First, const KelManualEntry& Second)
{
    const std::string& sFirst = GetEntryName(First);
    const std::string& sSecond = GetEntryName(Second);
    const size_t uiLength = std::min(sFirst.size(), sSecond.size());
    for (size_t i = 0; i < uiLength; ++i)
    {
        // The cast makes the order independent of whether plain char is signed on the platform: a
        // byte 0xE9 counts as -23 and sorts before "A", which is 65.
        const int iFirst = static_cast<signed char>(sFirst[i]);
        const int iSecond = static_cast<signed char>(sSecond[i]);
        if (iFirst != iSecond)
            return iFirst < iSecond ? -1 : 1;
    }
    return 0;
}

bool KelManualCreator::IsEntryBeforeByName(const KelManualEntry& First, const KelManualEntry& Second)
{
    const int iCompare = CompareEntriesByName(First, Second);
    if (iCompare != 0)
        return iCompare < 0;
    // Two equal names give false in both directions, as a strict order requires, and the stable
    // sort then keeps them as entered.
    return GetEntryName(First).size() < GetEntryName(Second).size();
}

std::vector<const KelManualEntry*> KelManualCreator::GetSortedEntries() const
{
    // Entry number k of both files is the k-th entry of this list. The sort is
    // stable, so even two entries of one name keep a fixed order.
    std::vector<const KelManualEntry*> SortedEntries;
    SortedEntries.reserve(static_cast<size_t>(m_iNumEntries));
    // Only pointers are sorted. They stay valid because m_Entries gets its full size in the
    // constructor and is not resized afterwards; m_Entries itself keeps the order of entry, on
    // which GetNewestEntry relies.
    for (int i = 0; i < m_iNumEntries; ++i)
        SortedEntries.push_back(&m_Entries[static_cast<size_t>(i)]);
    std::stable_sort(SortedEntries.begin(), SortedEntries.end(),
                     [](const KelManualEntry* pFirst, const KelManualEntry* pSecond)
                     { return IsEntryBeforeByName(*pFirst, *pSecond); });
    return SortedEntries;
}

void KelManualCreator::WriteContents(KelSafeOutputFile& Contents) const
{
    const std::vector<const KelManualEntry*> SortedEntries = GetSortedEntries();
    Contents.WriteText(s_szContentsHeader);
    for (size_t k = 0; k < SortedEntries.size(); ++k)
    {
        Contents.WriteText(s_szContentsBlockStart);
        Contents.WriteText(std::to_string(k).c_str());
        Contents.WriteText(s_szContentsBlockAfterNumber);
        const std::string& sName = GetEntryName(*SortedEntries[k]);
        Contents.Write(sName.data(), sName.size());
        Contents.WriteText(s_szContentsBlockEnd);
    }
    Contents.WriteText(s_szContentsFooter);
}

void KelManualCreator::WriteManual(KelSafeOutputFile& Manual) const
{
    const std::vector<const KelManualEntry*> SortedEntries = GetSortedEntries();
    Manual.WriteText(s_szManualHeader);
    for (size_t k = 0; k < SortedEntries.size(); ++k)
        SortedEntries[k]->WriteOutEntry(Manual, static_cast<int>(k));
    Manual.WriteText(s_szManualFooter);
}

void KelManualCreator::WriteOutManual(KelOutputSet& Outputs)
{
    // Returns before anything is opened, so an empty creator adds no file to the set.
    if (m_iNumEntries == 0)
        return;

    KelSafeOutputFile& Contents = Outputs.Open(s_szContentsFilename);
    if (!Contents.IsOpen())
    {
        ReportUnwritableFile(s_szContentsFilename);
        return;
    }
    WriteContents(Contents);

    KelSafeOutputFile& Manual = Outputs.Open(s_szManualFilename);
    // Contents.htm has already been written into the set at this point; what becomes of it is
    // decided when the set is committed.
    if (!Manual.IsOpen())
    {
        ReportUnwritableFile(s_szManualFilename);
        return;
    }
    WriteManual(Manual);
}

void KelManualCreator::WriteOutManual()
{
    KelOutputSet Outputs;
    WriteOutManual(Outputs);
    // A file that could not be opened was already reported by the call above, so only a failure
    // after opening gets its line here. Without this test an open failure would be reported twice.
    if (!Outputs.CommitAll() && Outputs.FailedAfterOpening())
        ReportUnwritableFile(Outputs.GetFailedFile()->GetFilename().c_str());
}
