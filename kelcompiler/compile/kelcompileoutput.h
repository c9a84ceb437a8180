#ifndef KELCOMPILEOUTPUT_H
#define KELCOMPILEOUTPUT_H

#include "keldiagnostic.h"
#include "kelscriptsymbols.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KelProgram;

// What one compile is given.
struct KelCompileInput
{
    // The name the diagnostics print and the image stores, as typed.
    std::string m_sSourceName;
    // The script's bytes, read in binary (a carriage return before a line
    // feed is part of the line end). Only read during the compile.
    std::string_view m_Source;
    // The byte after m_Source is a NUL that stays readable during the
    // compile, as after the characters of a std::string: the scanner then
    // reads the source where it is instead of a copy.
    bool m_bSourceEndsWithNul = false;
    // Also collect the script's symbols, references, calls and tokens.
    bool m_bCollectSymbols = false;
    // Also look for the warnings (W0001 ...), which follow the errors in
    // m_Diagnostics. KelCompiler never asks for them.
    bool m_bWarnings = false;
    // When set, the owner of the memory m_Source views. A compile that
    // reads the source no more lets it go before it makes the data segment,
    // whose atoms then take memory the process has touched already instead
    // of new pages: only a script without a single diagnostic gets there.
    std::unique_ptr<char[]>* m_ppReleasableSource = nullptr;
};

// Everything one compile gives back. Nothing of it points into the compile
// state: the next compile leaves it as it is.
struct KelCompileOutput
{
    KelCompileOutput();
    ~KelCompileOutput();
    KelCompileOutput(KelCompileOutput&&) noexcept;
    KelCompileOutput& operator=(KelCompileOutput&&) noexcept;

    // The program image; null when the script has errors or the compile
    // could not finish.
    std::unique_ptr<KelProgram> m_pProgram;
    // How many function atoms lead the image's data table (the image file
    // leaves them out and records their count).
    int m_iNumberOfFunctionsInSymbolTable = 0;
    // The map file's bytes: one 4-byte record per intermediate instruction,
    // code address and source line (16 bits each, little-endian). Empty
    // without an image.
    std::vector<uint8_t> m_Map;
    // The errors in the order KelCompiler prints them, then the warnings
    // (when asked for) in the order of their places in the source.
    std::vector<KelDiagnostic> m_Diagnostics;
    // Filled when KelCompileInput::m_bCollectSymbols was set (also for a
    // script with errors: whatever was read up to the end).
    KelScriptSymbols m_Symbols;
    // The scanner could not go on (it ran out of memory): KelCompiler
    // prints m_sFatalErrorMessage on standard error and ends with status 2.
    bool m_bScannerFatalError = false;
    std::string m_sFatalErrorMessage;
    // The compile ran out of memory somewhere else.
    bool m_bOutOfMemory = false;

    bool Succeeded() const { return m_pProgram != nullptr; }
    // Everything KelCompiler prints for the diagnostics, in order (the
    // warnings are not printed).
    std::string GetPrintedText() const;
};

#endif
