#ifndef KELCOMPLETIONPROVIDER_H
#define KELCOMPLETIONPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

class KelDocument;
struct KelClientCapabilities;

// textDocument/completion: the variables declared above the cursor, "Me"
// and "Player", the statement keywords, the type names and the built-ins
// (a call snippet with a placeholder for each parameter, and snippets of
// "if" and "while" with their condition and block, where the client takes
// snippets; plain names otherwise). Inside a built-in's argument list only
// values: no keywords or types, and the variables, predeclared names and
// built-ins of the parameter's type first. Nothing inside a comment or a
// string, nor where a new name is being declared. A built-in's
// documentation comes with completionItem/resolve when the client can
// resolve it, else at once.
//
// For a client that takes it (KelClientCapabilities::m_bCompletionSearch),
// the built-ins that the reference's search (KelReferenceSearch) finds for
// the word typed so far come first among the built-ins, in the search's
// order, with a filterText that begins with the typed word so that the
// client's own filter keeps them ("sleep" offers Wait, "dist"
// GetDistanceFromCharacterToCharacter); the list is then incomplete, so the
// client asks again as the word grows.
class KelCompletionProvider
{
public:
    static nlohmann::json Complete(const KelDocument& Document, const KelPosition& Position,
                                   const KelClientCapabilities& Client);
    static nlohmann::json Resolve(const nlohmann::json& Item, const KelClientCapabilities& Client);
};

#endif
