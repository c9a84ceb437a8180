#ifndef KELSEMANTICTOKENSPROVIDER_H
#define KELSEMANTICTOKENSPROVIDER_H

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

class KelDocument;

// textDocument/semanticTokens/full: every token of the script by kind
// (built-in function, variable, type, keyword, number, string, comment,
// operator), in the protocol's relative encoding. A token that runs over
// several lines (a block comment, a string) is given line by line.
class KelSemanticTokensProvider
{
public:
    // The legend the server announces: token types and modifiers, in the
    // order of their numbers.
    static nlohmann::json GetLegend();
    // The five numbers per token: line delta, start delta, length, type,
    // modifier bits.
    static std::vector<uint32_t> Encode(const KelDocument& Document);
    static nlohmann::json Tokens(const KelDocument& Document);
};

#endif
