#ifndef KELCATALOGUEROW_H
#define KELCATALOGUEROW_H

#include "keldatatype.h"

#include <span>

// One built-in function of the catalogue as data: its signature and the
// documentation the manual shows. The rows are stated in table order in
// kelaifunctiontable.h and keldriverfunctiontable.h.

// No function declares more than this many arguments.
constexpr int g_ciMaxCatalogueArguments = 8;

constexpr bool FIXED_ARGUMENTS = false;
constexpr bool ANY_ARGUMENTS = true; // any number of arguments of any types

struct KelCatalogueArgument
{
    int m_iType = UNDEFINED;
    const char* m_pName = nullptr;        // null: a declared position without type or name
    const char* m_pDescription = nullptr;
};

struct KelCatalogueRow
{
    const char* m_pName;
    int m_iIdentifier;
    int m_iReturnType;
    // Declared argument count. It can exceed the listed arguments: a position
    // past them keeps the type UNDEFINED and has no name.
    int m_iNumberOfArguments;
    bool m_bVariableNumberOfArguments;
    const char* m_pDescription;
    const char* m_pReturnValueDescription; // null: none; "": empty
    KelCatalogueArgument m_Arguments[g_ciMaxCatalogueArguments];
};

std::span<const KelCatalogueRow> GetAIFunctionRows();
std::span<const KelCatalogueRow> GetDriverFunctionRows();

#endif
