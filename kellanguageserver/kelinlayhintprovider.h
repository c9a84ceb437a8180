#ifndef KELINLAYHINTPROVIDER_H
#define KELINLAYHINTPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

class KelDocument;

// textDocument/inlayHint: before each argument of a built-in's call, the
// name of its parameter as the catalogue names it: "Random(fMin: 0.5,
// fMax: 1.0)". Arguments are counted as the compiler counts them; an
// argument that is a name spelt like its parameter, and the arguments of
// a "..." or of a position without a name, get none. Only calls whose
// argument list is closed count. Whether the hints show is the client's
// own setting (VS Code's editor.inlayHints.enabled; in Neovim 0.10 and
// later vim.lsp.inlay_hint.enable(), off until switched on).
class KelInlayHintProvider
{
public:
    // The InlayHint[] of the arguments that start inside the range.
    static nlohmann::json Hints(const KelDocument& Document, const KelRange& Range);
};

#endif
