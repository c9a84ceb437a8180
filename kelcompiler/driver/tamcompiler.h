#ifndef TAMCOMPILER_H
#define TAMCOMPILER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KelOutputSet;
class KelProgram;
class KelSafeOutputFile;
class KelVMAtom;

// KelCompiler's compile: reads the source file, compiles it
// (KelScriptCompiler), prints the diagnostics, writes the map, and writes the
// image and the function table when asked.
class TamCompiler
{
public:
    // What the program found when it looked at the source before compiling:
    // one look serves the refusal of an output that is the source, the
    // refusal of a folder and the size of the block the source is read into.
    struct SourceFacts
    {
        bool m_bFolder = false;
        unsigned long long m_ullSize = 0;
    };

    TamCompiler() = default;
    TamCompiler(const TamCompiler&) = delete;
    TamCompiler& operator=(const TamCompiler&) = delete;

    // Compiles the script pFilename. With the manual switch the HTML manual
    // is written first. Returns the program image, or null when there is
    // nothing to save (the reason has been printed). Writes the map file of
    // a successful compile.
    // pFacts: what a look at the source found, if the caller looked (and
    // found it); null to look here.
    std::unique_ptr<KelProgram> Compile(const char* pFilename, bool bCreateManual, KelOutputSet& Outputs,
                                        const SourceFacts* pFacts = nullptr);
    std::unique_ptr<KelProgram> Compile(const char* pFilename, bool bCreateManual);

    // Replaces the data table of pProgram by one atom per symbol of the
    // symbol table as it is between compiles (the catalogue, "Me" and
    // "Player"), atom i for symbol number i.
    void MakeDataSegment(KelProgram* pProgram) const;

    // Write the program image (the name's last three characters replaced by
    // "bin") and the table of built-in function atoms. Each file is written
    // completely or not at all; false (after a message) when it could not be.
    bool SaveProgram(const char* pFilename, const KelProgram* pProgram, KelOutputSet& Outputs) const;
    bool SaveFunctionTable(const char* pFilename, const KelProgram* pProgram, KelOutputSet& Outputs) const;
    bool SaveProgram(const char* pFilename, const KelProgram* pProgram) const;
    bool SaveFunctionTable(const char* pFilename, const KelProgram* pProgram) const;

    // Writes one atom in the streamed atom form.
    static void SaveFunctionTableAtom(KelSafeOutputFile& File, const KelVMAtom* pAtom);

    int GetNumberOfFunctionsInSymbolTable() const { return m_iNumberOfFunctionsInSymbolTable; }

    // The scanner could not go on (the last Compile returned null): the
    // message goes to standard error and the run ends with status 2.
    bool HadScannerFatalError() const { return m_bScannerFatalError; }
    // The compile ran out of memory (the last Compile returned null after
    // saying so): nothing of the run may be written.
    bool HadOutOfMemory() const { return m_bOutOfMemory; }
    const std::string& GetFatalErrorMessage() const { return m_sFatalErrorMessage; }

    // The output name rule: the last three characters of the source name as
    // typed replaced by pExtension (three characters).
    static std::string ReplaceLastThreeCharacters(const char* pFilename, const char* pExtension);

private:
    int m_iNumberOfFunctionsInSymbolTable = 0;
    bool m_bScannerFatalError = false;
    bool m_bOutOfMemory = false;
    std::string m_sFatalErrorMessage;
    // The map of the last compile, which its staged output reads from until
    // it is committed: the compiler outlives the commit.
    std::vector<uint8_t> m_Map;
};

#endif
