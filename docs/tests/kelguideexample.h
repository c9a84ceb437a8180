#ifndef KELGUIDEEXAMPLE_H
#define KELGUIDEEXAMPLE_H

#include <ostream>
#include <string>
#include <vector>

// One example script of the guide and what KelCompiler prints for it.
struct KelGuideExample
{
    // The guide's line of the block's opening fence, counted from 1.
    int m_iLine = 0;
    // The script, every line ending in a line feed, the last one too.
    std::string m_sScript;
    // What the compiler prints for the script, every line ending in a line
    // feed; empty when the script has no output block and must compile
    // without a word.
    std::string m_sExpectedOutput;
    // What kelc prints for it on standard error (line and column, notes),
    // when the example has a kelc block.
    bool m_bHasKelcOutput = false;
    std::string m_sExpectedKelcOutput = {};
    // The warning options the kelc block's info string gives ("```kelc
    // -Wall"), put before the script's name.
    std::vector<std::string> m_KelcOptions = {};
};

// How test reports name an example: by its line in the guide.
inline void PrintTo(const KelGuideExample& Example, std::ostream* pStream)
{
    *pStream << "the example at line " << Example.m_iLine << " of the guide";
}

#endif
