#ifndef TAMCOMPILER_H
#define TAMCOMPILER_H

#include "kelarena.h"

#include <memory>
#include <string>

class KelIntInstr;
class KelProgram;
class KelSafeOutputFile;
class KelVMAtom;

// Runs one compile from a source file name to an in-memory program image,
// and writes the image and the function table.
class TamCompiler
{
public:
    TamCompiler() = default;
    TamCompiler(const TamCompiler&) = delete;
    TamCompiler& operator=(const TamCompiler&) = delete;

    // Compiles the script pFilename. With the manual switch the catalogue
    // fill also writes the HTML manual. Returns the program image, or null
    // when there is nothing to save (the reason has been printed). Writes
    // the map file of a successful compile.
    std::unique_ptr<KelProgram> Compile(const char* pFilename, bool bCreateManual);

    // Replaces the data table of pProgram by one atom per symbol of the
    // symbol table, atom i for symbol number i.
    void MakeDataSegment(KelProgram* pProgram) const;

    // Write the program image (the name's last three characters replaced by
    // "bin") and the table of built-in function atoms. Each file is written
    // completely or not at all; false (after a message) when it could not be.
    bool SaveProgram(const char* pFilename, const KelProgram* pProgram) const;
    bool SaveFunctionTable(const char* pFilename, const KelProgram* pProgram) const;

    // Writes one atom in the streamed atom form.
    static void SaveFunctionTableAtom(KelSafeOutputFile& File, const KelVMAtom* pAtom);

    const KelIntInstr* GetIntermediateCode() const { return m_pIntermediateCode; }
    int GetNumberOfFunctionsInSymbolTable() const { return m_iNumberOfFunctionsInSymbolTable; }

    // The output name rule: the last three characters of the source name as
    // typed replaced by pExtension (three characters).
    static std::string ReplaceLastThreeCharacters(const char* pFilename, const char* pExtension);

private:
    // Ends a compile that yields nothing: no tree, an empty symbol table.
    void AbandonCompile();

    KelIntInstr* m_pIntermediateCode = nullptr; // in m_InstructionArena
    int m_iNumberOfFunctionsInSymbolTable = 0;
    KelArena m_InstructionArena;
};

#endif
