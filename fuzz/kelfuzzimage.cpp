// Fuzz target: the image loader, KelProgram::LoadFixupable, on the input as
// the bytes of an image file.
//
// Besides any sanitizer report or internal check, a run fails when an image
// the loader accepts does not survive a round trip: saved again (with no
// function atoms left out) it must give the input's own bytes up to the size
// the loader reported, apart from what the writer normalises (the name bytes
// after the name's zero, the function count, the value of object atoms), and
// loading and saving that once more must give the same bytes again. The atom
// lookup must give each loaded atom under its byte-code index and nothing
// outside them.

#include "kelfuzzcheck.h"
#include "kelfuzzmemoryfile.h"
#include "kelprogram.h"
#include "kelvmatom.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t g_ciFunctionCountOffset = 268;

std::vector<uint8_t> Save(const KelProgram& Program)
{
    KelFuzzMemoryFile File;
    KEL_FUZZ_CHECK(Program.SaveFixupable(File.GetStream(), 0));
    return File.TakeBytes();
}

// What the writer makes of the image's first uiSize bytes.
std::vector<uint8_t> Normalised(const uint8_t* pData, size_t uiSize, const KelProgram& Program)
{
    std::vector<uint8_t> Bytes(pData, pData + uiSize);
    const size_t uiNameLength = std::strlen(Program.m_szName);
    std::memset(Bytes.data() + uiNameLength, 0, KelProgram::m_ciNameSize - uiNameLength);
    std::memset(Bytes.data() + g_ciFunctionCountOffset, 0, 4);
    const size_t uiAtomTable = KelProgram::m_ciHeaderSize + static_cast<size_t>(Program.m_iCodeSegmentSize);
    for (int32_t i = 0; i < Program.m_DataTable.m_iDataSize; ++i)
    {
        if (Program.m_DataTable.GetAtomAt(i)->m_Type == ATOM_TYPE_OBJECT)
            std::memset(Bytes.data() + uiAtomTable + static_cast<size_t>(i) * KelVMAtom::m_ciStoredSize + 1, 0, 4);
    }
    return Bytes;
}

void CheckLookup(const KelVMDataTable& Table)
{
    // No process-wide function atoms are loaded here: indices below the
    // function count name nothing.
    const int64_t iFunctions = Table.m_iNumberOfFunctions;
    const int64_t aiIndices[] = {-1, 0, iFunctions - 1, iFunctions, iFunctions + Table.m_iDataSize - 1,
                                 iFunctions + Table.m_iDataSize, INT_MAX};
    for (int64_t iIndex : aiIndices)
    {
        if (iIndex < INT_MIN || iIndex > INT_MAX)
            continue;
        const KelVMAtom* pAtom = Table.GetAtom(static_cast<int32_t>(iIndex));
        const int64_t iOwn = iIndex - iFunctions;
        if (iIndex >= 0 && iOwn >= 0 && iOwn < Table.m_iDataSize)
            KEL_FUZZ_CHECK(pAtom == Table.GetAtomAt(static_cast<int32_t>(iOwn)));
        else
            KEL_FUZZ_CHECK(pAtom == nullptr);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    KelProgram Program;
    int32_t iTotalSize = -1;
    if (!Program.LoadFixupable(pData, uiSize, &iTotalSize))
        return 0;
    KEL_FUZZ_CHECK(iTotalSize >= static_cast<int32_t>(KelProgram::m_ciHeaderSize));
    KEL_FUZZ_CHECK(static_cast<size_t>(iTotalSize) <= uiSize);
    CheckLookup(Program.m_DataTable);

    const std::vector<uint8_t> Saved = Save(Program);
    KEL_FUZZ_CHECK(Saved == Normalised(pData, static_cast<size_t>(iTotalSize), Program) &&
                   "a loaded image saves as its own bytes");

    KelProgram Again;
    int32_t iAgainSize = -1;
    KEL_FUZZ_CHECK(Again.LoadFixupable(Saved.data(), Saved.size(), &iAgainSize));
    KEL_FUZZ_CHECK(static_cast<size_t>(iAgainSize) == Saved.size());
    KEL_FUZZ_CHECK(Save(Again) == Saved);
    return 0;
}
