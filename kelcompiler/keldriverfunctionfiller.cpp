/*
 * Walks the driver rows and enters each through the filler: the signature first, then the
 * descriptions that belong to it.
 */
#include "keldriverfunctionfiller.h"

#include "kelcheck.h"
#include "kelfunctionfiller.h"

void KelDriverFunctionFiller::FillDriverFunctions(KelFunctionFiller& Filler) const
{
    for (const KelCatalogueRow& Row : GetDriverFunctionRows())
    {
        // This must come first, since it begins the function that the descriptions attach to. Its
        // result limits the span to the named arguments, so places without a name are not
        // described.
        const int iNamedArguments = Filler.EnterSignature(Row);
        DescribeFunction(Filler, Row.m_pDescription, Row.m_pReturnValueDescription,
                         std::span<const KelCatalogueArgument>(Row.m_Arguments, iNamedArguments));
    }
}

void KelDriverFunctionFiller::DescribeFunction(KelFunctionFiller& Filler, const char* pFunctionDescription,
                                               const char* pReturnValueDescription,
                                               std::span<const KelCatalogueArgument> Arguments)
{
    KEL_CHECK(Arguments.size() <= static_cast<size_t>(g_ciMaxCatalogueArguments));
    Filler.SetDescriptions(pFunctionDescription, pReturnValueDescription);
    for (size_t i = 0; i < Arguments.size(); ++i)
        Filler.SetArgumentNameAndDescription(static_cast<int>(i), Arguments[i].m_pName, Arguments[i].m_pDescription);
}
