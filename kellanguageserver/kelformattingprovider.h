#ifndef KELFORMATTINGPROVIDER_H
#define KELFORMATTINGPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

class KelDocument;

// textDocument/formatting and textDocument/rangeFormatting, through the
// formatter kelfmt uses, in its one layout (the client's tab size and
// other options do not change it). The answer is the white space that
// changes, as text edits; none for a script with syntax errors, which is
// left as it is (its diagnostics say why).
class KelFormattingProvider
{
public:
    static nlohmann::json Format(const KelDocument& Document);
    // The outermost statements that the range touches.
    static nlohmann::json FormatRange(const KelDocument& Document, const KelRange& Range);
};

#endif
