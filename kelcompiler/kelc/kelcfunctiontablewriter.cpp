#include "kelcfunctiontablewriter.h"

#include "kelprogram.h"
#include "kelsafeoutputfile.h"
#include "kelscriptcompiler.h"

#include <cstdint>

namespace
{
// The header: a leading value, the end of the AI function identifiers, the
// driver version and the end of the driver function identifiers.
constexpr uint32_t s_aHeader[] = {100, 133, 0, 0};
}

bool KelcFunctionTableWriter::Write(const std::string& sFilename, std::string& rsError)
{
    // The function atoms lead the data table of every compiled program; an
    // empty script gives them with nothing else.
    KelCompileInput Input;
    Input.m_sSourceName = "FunctionTable";
    Input.m_Source = "";
    const KelCompileOutput Output = KelScriptCompiler::Compile(Input);
    if (!Output.m_pProgram)
    {
        rsError = Output.m_bOutOfMemory ? "out of memory" : "the built-in functions could not be compiled";
        return false;
    }
    const KelVMDataTable& Table = Output.m_pProgram->m_DataTable;
    const int iCount = Output.m_iNumberOfFunctionsInSymbolTable;

    KelSafeOutputFile File;
    bool bWritten = File.Open(sFilename) && Table.m_iDataSize >= iCount;
    if (bWritten)
    {
        for (const uint32_t uiValue : s_aHeader)
            File.WriteUInt32(uiValue);
        File.WriteInt32(iCount); // the atom count
        File.WriteInt32(0);      // no function atoms in front
        for (int i = 0; i < iCount; ++i)
            Table.GetAtomAt(i)->SaveStreamed(File.GetStream());
        bWritten = File.Commit();
    }
    if (!bWritten)
        rsError = "cannot write '" + sFilename + "'";
    return bWritten;
}
