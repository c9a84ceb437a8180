/*
 * Hands out the AI function rows as a read-only view.
 */
#include "kelaifunctiontable.h"

std::span<const KelCatalogueRow> GetAIFunctionRows()
{
    return g_AIFunctionRows;
}
