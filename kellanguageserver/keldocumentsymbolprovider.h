#ifndef KELDOCUMENTSYMBOLPROVIDER_H
#define KELDOCUMENTSYMBOLPROVIDER_H

#include <nlohmann/json_fwd.hpp>

class KelDocument;
struct KelClientCapabilities;

// textDocument/documentSymbol: the script's variables in declaration order,
// each with its type; DocumentSymbols whose range is the declaration
// statement, or SymbolInformation for a client without hierarchical symbols.
class KelDocumentSymbolProvider
{
public:
    static nlohmann::json Symbols(const KelDocument& Document, const KelClientCapabilities& Client);
};

#endif
