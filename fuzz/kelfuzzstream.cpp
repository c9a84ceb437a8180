// Fuzz target: the streamed loaders, over a KelStream in memory.
//   - KelProgram::Load on the whole input, as a streamed program of version
//     1: version, name length and name, code size and code, atom count,
//     function count and the atoms.
//   - KelVMDataTable::Load on the input from byte 16 on, where the table of
//     a function table file ("FunctionTable.bin") starts behind its header.
//
// Besides any sanitizer report or internal check, a run fails when a loader
// asks its stream for a negative count, or when what it accepted does not
// survive a round trip: written again in the streamed form (the atoms by
// KelVMAtom::SaveStreamed) and loaded once more, it must be the same
// program, byte for byte in the streamed form.

#include "kelfuzzcheck.h"
#include "kelfuzzmemoryfile.h"
#include "kelfuzzmemorystream.h"
#include "kelprogram.h"
#include "kelvmatom.h"
#include "kelvmdatatable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t g_ciVersion = 1;
constexpr size_t g_ciFunctionTableHeaderSize = 16;

void AppendInt32(std::vector<uint8_t>& Bytes, int32_t iValue)
{
    const uint32_t uiValue = static_cast<uint32_t>(iValue);
    for (int i = 0; i < 4; ++i)
        Bytes.push_back(static_cast<uint8_t>(uiValue >> (8 * i)));
}

std::vector<uint8_t> SaveTable(const KelVMDataTable& Table)
{
    std::vector<uint8_t> Bytes;
    AppendInt32(Bytes, Table.m_iDataSize);
    AppendInt32(Bytes, Table.m_iNumberOfFunctions);
    KelFuzzMemoryFile File;
    for (int32_t i = 0; i < Table.m_iDataSize; ++i)
        Table.GetAtomAt(i)->SaveStreamed(File.GetStream());
    const std::vector<uint8_t> Atoms = File.TakeBytes();
    Bytes.insert(Bytes.end(), Atoms.begin(), Atoms.end());
    return Bytes;
}

std::vector<uint8_t> SaveProgram(const KelProgram& Program)
{
    std::vector<uint8_t> Bytes;
    AppendInt32(Bytes, g_ciVersion);
    const size_t uiNameLength = std::strlen(Program.m_szName);
    KEL_FUZZ_CHECK(uiNameLength < sizeof(Program.m_szName) && "a loaded name is terminated");
    AppendInt32(Bytes, static_cast<int32_t>(uiNameLength));
    Bytes.insert(Bytes.end(), Program.m_szName, Program.m_szName + uiNameLength);
    AppendInt32(Bytes, Program.m_iCodeSegmentSize);
    KEL_FUZZ_CHECK(Program.m_iCodeSegmentSize == 0 || Program.m_pCodeSegment);
    if (Program.m_iCodeSegmentSize > 0)
        Bytes.insert(Bytes.end(), Program.m_pCodeSegment.get(), Program.m_pCodeSegment.get() + Program.m_iCodeSegmentSize);
    const std::vector<uint8_t> Table = SaveTable(Program.m_DataTable);
    Bytes.insert(Bytes.end(), Table.begin(), Table.end());
    return Bytes;
}

void CheckProgram(const uint8_t* pData, size_t uiSize)
{
    KelProgram Program;
    KelFuzzMemoryStream Stream(pData, uiSize);
    if (!Program.Load(g_ciVersion, Stream))
        return;
    const std::vector<uint8_t> Saved = SaveProgram(Program);

    KelProgram Again;
    KelFuzzMemoryStream AgainStream(Saved.data(), Saved.size());
    KEL_FUZZ_CHECK(Again.Load(g_ciVersion, AgainStream) && "a loaded program loads again");
    KEL_FUZZ_CHECK(AgainStream.GetReadPosition() == Saved.size());
    KEL_FUZZ_CHECK(SaveProgram(Again) == Saved && "a loaded program survives a round trip");
}

void CheckTable(const uint8_t* pData, size_t uiSize)
{
    KelVMDataTable Table;
    KelFuzzMemoryStream Stream(pData, uiSize);
    if (!Table.Load(g_ciVersion, Stream))
        return;
    const std::vector<uint8_t> Saved = SaveTable(Table);

    KelVMDataTable Again;
    KelFuzzMemoryStream AgainStream(Saved.data(), Saved.size());
    KEL_FUZZ_CHECK(Again.Load(g_ciVersion, AgainStream) && "a loaded table loads again");
    KEL_FUZZ_CHECK(AgainStream.GetReadPosition() == Saved.size());
    KEL_FUZZ_CHECK(SaveTable(Again) == Saved && "a loaded table survives a round trip");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    CheckProgram(pData, uiSize);
    if (uiSize >= g_ciFunctionTableHeaderSize)
        CheckTable(pData + g_ciFunctionTableHeaderSize, uiSize - g_ciFunctionTableHeaderSize);
    return 0;
}
