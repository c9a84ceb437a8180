#ifndef KELSCANNEDSOURCE_H
#define KELSCANNEDSOURCE_H

#include "kelfrontend.h"
#include "kelsourcetext.h"

#include <string>

// While it lives, the scanner reads sSource as a compile hands it over: the
// bytes as given, a carriage return before a line feed taken out.
class KelScannedSource
{
public:
    explicit KelScannedSource(const std::string& sSource) : m_sSource(sSource), m_Text(m_sSource)
    {
        BeginScanning(m_Text.GetScanned());
    }
    ~KelScannedSource()
    {
        EndScanning();
        ReleaseScannedTexts();
    }
    KelScannedSource(const KelScannedSource&) = delete;
    KelScannedSource& operator=(const KelScannedSource&) = delete;

private:
    std::string m_sSource;
    KelSourceText m_Text;
};

#endif
