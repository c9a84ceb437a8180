#ifndef KELNAVIGATIONPROVIDER_H
#define KELNAVIGATIONPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

class KelDocument;

// Going from a name to where it is declared and used:
// textDocument/definition, textDocument/references and
// textDocument/documentHighlight.
class KelNavigationProvider
{
public:
    // The declaration of the variable at the position (a Location), or null.
    static nlohmann::json Definition(const KelDocument& Document, const KelPosition& Position);
    // Every place of the variable, built-in, "Me" or "Player" at the
    // position (Locations); declarations only with bIncludeDeclaration.
    static nlohmann::json References(const KelDocument& Document, const KelPosition& Position,
                                     bool bIncludeDeclaration);
    // The same places as DocumentHighlights: a declaration or an assignment
    // writes, any other use of a variable reads.
    static nlohmann::json Highlights(const KelDocument& Document, const KelPosition& Position);
};

#endif
