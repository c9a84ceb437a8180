#ifndef KELSIGNATUREHELPPROVIDER_H
#define KELSIGNATUREHELPPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

class KelDocument;
struct KelClientCapabilities;

// textDocument/signatureHelp: the signature of the innermost call whose
// "(" stands before the cursor without its ")", and which of its parameters
// the cursor is at (the commas of that call before it, as the compiler
// counts arguments), never past the last parameter. Works on the
// tokens, so a call that is still being typed counts.
class KelSignatureHelpProvider
{
public:
    struct KelActiveCall
    {
        int m_iBuiltin = -1; // catalogue index; -1 when the cursor is in no call
        // The argument the cursor is in, counted as the compiler counts
        // them (a comma right after the "(" opens none); may be past the
        // function's last parameter.
        int m_iParameter = 0;
    };

    static KelActiveCall FindActiveCall(const KelDocument& Document, uint32_t uiOffset);
    // A SignatureHelp, or null outside a call.
    static nlohmann::json SignatureHelp(const KelDocument& Document, const KelPosition& Position,
                                        const KelClientCapabilities& Client);
};

#endif
