#ifndef KELDIAGNOSTICSPROVIDER_H
#define KELDIAGNOSTICSPROVIDER_H

#include <nlohmann/json_fwd.hpp>

#include <string>

class KelDocument;
struct KelClientCapabilities;

// The diagnostics of a document's compile as the protocol publishes them:
// each at the range of its fault, severity error, its code as "C0007",
// source "kel", and its notes as related information (or, for a client
// without related information, as further lines of the message).
class KelDiagnosticsProvider
{
public:
    // The params of textDocument/publishDiagnostics.
    static nlohmann::json Publish(const KelDocument& Document, const KelClientCapabilities& Client);
    // The params that clear a closed document's diagnostics.
    static nlohmann::json Clear(const std::string& sUri);
    // "C0007" for 7.
    static std::string FormatCode(int iCode);
};

#endif
