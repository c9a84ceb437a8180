#include "tamcompiler.h"

#include "kelcheck.h"
#include "kelcompiler.h"
#include "kelresetcompilestate.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelfunctionfiller.h"
#include "kelintinstr.h"
#include "kelmanualcreator.h"
#include "kelprogram.h"
#include "kelsafeoutputfile.h"
#include "kelscriptcodegenerator.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
// The function table file's fixed header values.
constexpr uint32_t g_ciFunctionTableLeadingValue = 100;
constexpr uint32_t g_ciEndAIFunctions = 133; // every AI function identifier lies below this
constexpr uint32_t g_ciDriverVersion = 0;
constexpr uint32_t g_ciEndDriverFunctions = 0;

FILE* OpenSource(const char* pFilename)
{
    // A folder opens on some systems but is no source: treat it as one that
    // cannot be opened.
    std::error_code Error;
    if (std::filesystem::is_directory(pFilename, Error))
        return nullptr;
    // Binary: the scanner itself turns carriage return and line feed pairs
    // into newlines, the same on every platform.
    return std::fopen(pFilename, "rb");
}
}

std::string TamCompiler::ReplaceLastThreeCharacters(const char* pFilename, const char* pExtension)
{
    std::string sName = pFilename;
    KEL_CHECK(sName.size() >= 3 && std::strlen(pExtension) == 3);
    sName.replace(sName.size() - 3, 3, pExtension);
    return sName;
}

void TamCompiler::AbandonCompile()
{
    g_SymbolTable.Clear();
    KelTreeNode::DeleteAll();
    g_pSyntaxTreeRoot = nullptr;
}

std::unique_ptr<KelProgram> TamCompiler::Compile(const char* pFilename, bool bCreateManual)
{
    if (!pFilename)
        return nullptr;

    // A fresh compile state: nothing of an earlier compile in this process
    // may leak into this one.
    ResetCompileState();

    auto pProgram = std::make_unique<KelProgram>();
    pProgram->SetName(pFilename);

    // The manual is written before the source is opened: its messages come
    // first, and it is written even when the source cannot be read.
    if (bCreateManual)
    {
        KelManualCreator Creator;
        Creator.AddCatalogue();
        Creator.WriteOutManual();
    }
    KelFunctionFiller Filler;
    m_iNumberOfFunctionsInSymbolTable = Filler.FillSymbolTable();

    FILE* pSource = OpenSource(pFilename);
    if (!pSource)
    {
        PrintText(pFilename);
        PrintText("\nTamCompiler::Compile : file could not be opened\n");
        g_SymbolTable.Clear();
        return nullptr;
    }

    // The code is generated while the script is parsed, one outermost
    // statement at a time (the tree of the whole script is never held).
    m_InstructionArena.Reset();
    m_pIntermediateCode = nullptr;
    KelScriptCodeGenerator Generator(m_InstructionArena);
    g_pScriptCodeGenerator = &Generator;
    BeginScanning(pSource);
    const int iParseResult = ParseScript();
    EndScanning();
    g_pScriptCodeGenerator = nullptr;
    std::fclose(pSource);
    g_PasserStack.Reset();

    // A parse that gave up or ran out of stack has counted its error but
    // printed nothing: say why the compile fails.
    if (iParseResult == 1)
        ReportError("syntax error: search lines above for syntax errors\n", ERROR_UNDECLARED_IDENTIFIER);
    else if (iParseResult == 2)
        ReportError("syntax error: script nested too deeply\n", ERROR_NESTED_TOO_DEEPLY);

    if (g_pPendingIdentifier)
    {
        ReportUndeclaredIdentifier(g_pPendingIdentifier->c_str());
        g_pPendingIdentifier.reset();
        ++g_iErrorCount;
    }

    if (g_iErrorCount != 0 || !g_pSyntaxTreeRoot)
    {
        AbandonCompile();
        return nullptr;
    }

    m_pIntermediateCode = Generator.GetHead();
    KEL_CHECK(m_pIntermediateCode && "a script without errors has its code");
    m_pIntermediateCode->NumberInstructions(0);

    int CodeLength = 0;
    m_pIntermediateCode->CascadeCompileIntermediateToFinalByteCode(nullptr, nullptr, CodeLength, false);
    pProgram->CreateCodeSegment(CodeLength);

    g_SymbolTable.AssignIndices();

    const std::string szMapFilename = ReplaceLastThreeCharacters(pFilename, "map");
    KelSafeOutputFile MapFile;
    bool bMapWritten = MapFile.Open(szMapFilename.c_str());
    if (bMapWritten)
    {
        CodeLength = 0;
        if (!m_pIntermediateCode->CascadeCompileIntermediateToFinalByteCode(&MapFile, pProgram->m_pCodeSegment.get(),
                                                                           CodeLength, true))
        {
            ++g_iErrorCount; // the encoder has said why; the map file is not kept
            AbandonCompile();
            return nullptr;
        }
        bMapWritten = MapFile.Commit();
    }
    if (!bMapWritten)
    {
        PrintText(szMapFilename);
        PrintText("\nTamCompiler::Compile : map file could not be created\n");
        AbandonCompile();
        return nullptr;
    }

    MakeDataSegment(pProgram.get());
    AbandonCompile(); // the tree and the symbols have served their purpose
    if (g_iErrorCount != 0)
        return nullptr;
    return pProgram;
}

void TamCompiler::MakeDataSegment(KelProgram* pProgram) const
{
    KEL_CHECK(pProgram);
    KelVMDataTable& DataTable = pProgram->m_DataTable;
    DataTable.Create(g_SymbolTable.GetCount());

    int i = 0;
    for (const KelSymbol* pSymbol = g_SymbolTable.GetFirst(); pSymbol; pSymbol = pSymbol->GetNext(), ++i)
    {
        KelVMAtom* pAtom = DataTable.GetAtomAt(i);
        switch (pSymbol->GetType())
        {
        case SYMBOL_STRING_VARIABLE:
        case SYMBOL_STRING_CONSTANT:
            KEL_CHECK(!pAtom->m_Data.ATOM_STRING && "TamCompiler::MakeDataSegment");
            pAtom->SetString(pSymbol->GetText());
            break;
        case SYMBOL_FUNCTION:
            KEL_CHECK(!pAtom->m_Data.ATOM_FUNCTION && "TamCompiler::MakeDataSegment");
            pAtom->SetFunction(pSymbol->GetFunctionInfo() ? pSymbol->GetFunctionInfo()->GetFunctionIdentifier() : 0);
            break;
        case SYMBOL_INT_CONSTANT:
        case SYMBOL_INT_VARIABLE:
            pAtom->SetInt(pSymbol->GetIntValue());
            break;
        case SYMBOL_FLOAT_CONSTANT:
        case SYMBOL_FLOAT_VARIABLE:
            pAtom->SetFloatBits(pSymbol->GetValue());
            break;
        case SYMBOL_POINT_VARIABLE:
            pAtom->SetPoint();
            break;
        case SYMBOL_WAYPOINT_VARIABLE:
            pAtom->SetWaypoint();
            break;
        case SYMBOL_CHARACTER:
            pAtom->SetCharacter();
            break;
        case SYMBOL_OBJECT_VARIABLE:
            pAtom->SetObject();
            break;
        case SYMBOL_QUATERNION_VARIABLE:
            pAtom->SetQuaternion();
            break;
        default: // stays ATOM_TYPE_NONE
            break;
        }
    }
}

bool TamCompiler::SaveProgram(const char* pFilename, const KelProgram* pProgram) const
{
    KEL_CHECK(pFilename && "pFilename");
    KEL_CHECK(pProgram);
    const std::string szModifiedFilename = ReplaceLastThreeCharacters(pFilename, "bin");
    KelSafeOutputFile File;
    bool bWritten = File.Open(szModifiedFilename.c_str());
    if (bWritten)
    {
        // An image too large for its 32-bit offsets is refused before a byte is written.
        bWritten = pProgram->SaveFixupable(File.GetStream(), m_iNumberOfFunctionsInSymbolTable) && File.Commit();
    }
    if (!bWritten)
        PrintText("TamCompiler::SaveProgram : could not write " + szModifiedFilename + "\n");
    return bWritten;
}

bool TamCompiler::SaveFunctionTable(const char* pFilename, const KelProgram* pProgram) const
{
    KEL_CHECK(pFilename && "pFilename");
    KEL_CHECK(pProgram);
    KelSafeOutputFile File;
    bool bWritten = File.Open(pFilename);
    if (bWritten)
    {
        File.WriteUInt32(g_ciFunctionTableLeadingValue);
        File.WriteUInt32(g_ciEndAIFunctions);
        File.WriteUInt32(g_ciDriverVersion);
        File.WriteUInt32(g_ciEndDriverFunctions);
        KEL_CHECK(pProgram->m_DataTable.m_iDataSize >= m_iNumberOfFunctionsInSymbolTable &&
                  "pProgram->m_DataTable.m_iDataSize >= m_iNumberOfFunctionsInSymbolTable");
        File.WriteInt32(m_iNumberOfFunctionsInSymbolTable); // iTableSize
        File.WriteInt32(0);                                 // iDummy: no function atoms in front
        for (int i = 0; i < m_iNumberOfFunctionsInSymbolTable; ++i)
            SaveFunctionTableAtom(File, pProgram->m_DataTable.GetAtomAt(i));
        bWritten = File.Commit();
    }
    if (!bWritten)
        PrintText(std::string("TamCompiler::SaveFunctionTable : could not write ") + pFilename + "\n");
    return bWritten;
}

void TamCompiler::SaveFunctionTableAtom(KelSafeOutputFile& File, const KelVMAtom* pAtom)
{
    pAtom->SaveStreamed(File.GetStream());
}
