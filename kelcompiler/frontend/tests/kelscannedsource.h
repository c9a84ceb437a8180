#ifndef KELSCANNEDSOURCE_H
#define KELSCANNEDSOURCE_H

#include "kelcompilecontext.h"
#include "kelfrontend.h"
#include "kelsourcetext.h"

#include <string>

// While it lives, the scanner of Context reads sSource as a compile hands it
// over: the bytes as given, a carriage return before a line feed taken out.
class KelScannedSource
{
public:
    KelScannedSource(KelCompileContext& Context, const std::string& sSource)
        : m_Context(Context), m_sSource(sSource), m_Text(m_sSource)
    {
        BeginScanning(m_Context, m_Text.GetScanned());
    }
    ~KelScannedSource()
    {
        EndScanning(m_Context);
        ReleaseScannedTexts(m_Context);
    }
    KelScannedSource(const KelScannedSource&) = delete;
    KelScannedSource& operator=(const KelScannedSource&) = delete;

private:
    KelCompileContext& m_Context;
    std::string m_sSource;
    KelSourceText m_Text;
};

#endif
