#ifndef KELCOMPILETESTUTIL_H
#define KELCOMPILETESTUTIL_H

#include "kelscratchfolder.h"

#include <string>
#include <vector>

// Helpers for tests that run whole compiles in this process.

struct KelCompileResult
{
    std::string m_sOutput;   // everything PrintText printed
    bool m_bProgram = false; // Compile returned an image
    std::string m_sImage;    // bytes of the image file, when one was saved
    std::string m_sMap;      // bytes of the map file, when one was written
};

// Compiles the file sFilename (which may be missing) the way KelCompiler
// does: the image saved under the "bin" name, with the switch the function
// table too. Collects what was printed and the image and map files as they
// are afterwards; older outputs are left where they are.
KelCompileResult CompileFile(const std::string& sFilename, bool bCreateManual = false);

// Saves sSource as sFilename in the current folder, removes older outputs of
// that name, and compiles it with CompileFile.
KelCompileResult CompileSource(const std::string& sFilename, const std::string& sSource, bool bCreateManual = false);

// The diagnostics of a compile, one per element, without their line ends.
std::vector<std::string> SplitLines(const std::string& sText);

#endif
