/*
 * Hands the driver rows to the caller's filler one by one, in row order.
 */
#include "keldriverfunctionfiller.h"

#include "kelcataloguerow.h"
#include "kelfunctionfiller.h"

void KelDriverFunctionFiller::FillDriverFunctions(KelFunctionFiller& Filler) const
{
    for (const KelCatalogueRow& Row : GetDriverFunctionRows())
        Filler.EnterSignature(Row);
}
