/*
 * Hands out the driver function rows as a read-only view.
 */
#include "keldriverfunctiontable.h"

std::span<const KelCatalogueRow> GetDriverFunctionRows()
{
    return g_DriverFunctionRows;
}
