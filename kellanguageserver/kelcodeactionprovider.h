#ifndef KELCODEACTIONPROVIDER_H
#define KELCODEACTIONPROVIDER_H

#include "kelquickfix.h"

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <vector>

class KelDocument;
struct KelClientCapabilities;
struct KelDiagnostic;

// textDocument/codeAction: the quick fixes of the diagnostics of the
// document's compile that touch the requested range. Each fix comes from
// a fix provider, a function that maps one diagnostic to its fixes (none
// for a diagnostic it does not fix); a new fix is one more provider in the
// list of GetProviders(). Each code action carries the diagnostic it
// fixes, as the client sent it in the request's context when it did, and
// a workspace edit of the document.
class KelCodeActionProvider
{
public:
    using KelFixProvider = std::vector<KelQuickFix> (*)(const KelDocument& Document, const KelDiagnostic& Diagnostic);

    static std::span<const KelFixProvider> GetProviders();
    // Every provider's fixes of one diagnostic, in the providers' order.
    static std::vector<KelQuickFix> FindFixes(const KelDocument& Document, const KelDiagnostic& Diagnostic);
    // The CodeAction[] of a request's params.
    static nlohmann::json CodeActions(const KelDocument& Document, const nlohmann::json& Params,
                                      const KelClientCapabilities& Client);
};

#endif
