#ifndef KELRENAMEPROVIDER_H
#define KELRENAMEPROVIDER_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

class KelDocument;

// textDocument/prepareRename and textDocument/rename, for the script's
// variables only. Built-ins, keywords, type names, reserved words, "Me",
// "Player" and undeclared names are refused with the reason, and so is a
// new name that is no name or that is taken. Every name token of the
// variable is renamed: its declaration and all its uses.
class KelRenameProvider
{
public:
    // {range, placeholder}; null where no name stands; throws KelRpcError
    // (request failed) with the reason for a name that cannot be renamed.
    static nlohmann::json PrepareRename(const KelDocument& Document, const KelPosition& Position);
    // A WorkspaceEdit; throws KelRpcError (request failed) with the reason
    // when the rename cannot be done.
    static nlohmann::json Rename(const KelDocument& Document, const KelPosition& Position,
                                 const std::string& sNewName);
    // Why sNewName cannot be a variable's new name; empty when it can.
    static std::string CheckNewName(const KelDocument& Document, const std::string& sNewName,
                                    const std::string& sOldName);
};

#endif
