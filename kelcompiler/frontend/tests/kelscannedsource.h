#ifndef KELSCANNEDSOURCE_H
#define KELSCANNEDSOURCE_H

#include "kelcompilecontext.h"
#include "kelfrontend.h"

#include <string>

// While it lives, the scanner of Context reads sSource as a compile hands it
// over: the bytes as given, a carriage return before a line feed taken out.
class KelScannedSource
{
public:
    KelScannedSource(KelCompileContext& Context, const std::string& sSource, KelScriptTokenSink* pTokens = nullptr)
        : m_Context(Context), m_sScanned(Scanned(sSource))
    {
        BeginScanning(m_Context, m_sScanned, pTokens);
    }
    ~KelScannedSource()
    {
        EndScanning(m_Context);
        ReleaseScannedTexts(m_Context);
    }
    KelScannedSource(const KelScannedSource&) = delete;
    KelScannedSource& operator=(const KelScannedSource&) = delete;

private:
    // The source without the carriage returns that stand before a line
    // feed, as the compile's source text hands it to the scanner.
    static std::string Scanned(const std::string& sSource)
    {
        std::string sScanned;
        sScanned.reserve(sSource.size());
        for (size_t i = 0; i < sSource.size(); ++i)
            if (sSource[i] != '\r' || i + 1 == sSource.size() || sSource[i + 1] != '\n')
                sScanned += sSource[i];
        return sScanned;
    }

    KelCompileContext& m_Context;
    std::string m_sScanned;
};

#endif
