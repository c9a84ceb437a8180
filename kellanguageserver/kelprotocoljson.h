#ifndef KELPROTOCOLJSON_H
#define KELPROTOCOLJSON_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// The protocol's JSON forms of positions, ranges and locations, and the
// reading of the parameters that requests share. A parameter that is
// missing or of the wrong kind throws KelRpcError (invalid params).
class KelProtocolJson
{
public:
    static nlohmann::json ToJson(const KelPosition& Position);
    static nlohmann::json ToJson(const KelRange& Range);
    static nlohmann::json MakeLocation(const std::string& sUri, const KelRange& Range);

    static KelPosition ReadPosition(const nlohmann::json& Position);
    static KelRange ReadRange(const nlohmann::json& Range);
    // params.textDocument.uri
    static std::string ReadUri(const nlohmann::json& Params);
    // A member that must be an object / a string / an integer.
    static const nlohmann::json& ReadObject(const nlohmann::json& Parent, const char* pKey);
    static const std::string& ReadString(const nlohmann::json& Parent, const char* pKey);
    static int ReadInteger(const nlohmann::json& Parent, const char* pKey);
};

#endif
