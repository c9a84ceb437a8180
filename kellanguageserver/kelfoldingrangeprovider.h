#ifndef KELFOLDINGRANGEPROVIDER_H
#define KELFOLDINGRANGEPROVIDER_H

#include <nlohmann/json_fwd.hpp>

class KelDocument;

// textDocument/foldingRange: every block "{ ... }" that spans lines, from
// the line of its "{" to the line before its "}" (the "}" stays in sight
// when it starts its line), and, of kind comment, every block comment that
// spans lines and every run of two or more lines that are line comments
// alone. Whole lines only; a "{" without its "}" folds nothing.
class KelFoldingRangeProvider
{
public:
    static nlohmann::json Ranges(const KelDocument& Document);
};

#endif
