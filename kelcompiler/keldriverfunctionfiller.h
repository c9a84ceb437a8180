#ifndef KELDRIVERFUNCTIONFILLER_H
#define KELDRIVERFUNCTIONFILLER_H

#include "kelcataloguerow.h"

#include <span>

class KelFunctionFiller;

// Enters the driver-function block of the catalogue (the "D_" functions)
// through the filler's operations. Has no state.
class KelDriverFunctionFiller
{
public:
    void FillDriverFunctions(KelFunctionFiller& Filler) const;

    // The documentation of the function begun last: its two descriptions,
    // then the argument names and descriptions for positions 0, 1, ... in
    // order (at most eight).
    static void DescribeFunction(KelFunctionFiller& Filler, const char* pFunctionDescription,
                                 const char* pReturnValueDescription,
                                 std::span<const KelCatalogueArgument> Arguments);
};

#endif
