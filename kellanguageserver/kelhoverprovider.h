#ifndef KELHOVERPROVIDER_H
#define KELHOVERPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

class KelDocument;
struct KelClientCapabilities;

// textDocument/hover: on a built-in, its signature and the manual's texts;
// on a variable, its type and where it is declared; on "Me" and "Player",
// what they are; on a keyword, type or reserved word, one line.
class KelHoverProvider
{
public:
    // A Hover, or null where there is nothing to tell.
    static nlohmann::json Hover(const KelDocument& Document, const KelPosition& Position,
                                const KelClientCapabilities& Client);
};

#endif
