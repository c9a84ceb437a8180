/*
 * Joins the printed texts of a compile's diagnostics in their stored order.
 */
#include "kelcompileoutput.h"

#include "kelprogram.h"

// Defaulted here because destroying the unique_ptr member needs the complete KelProgram.
KelCompileOutput::KelCompileOutput() = default;
KelCompileOutput::~KelCompileOutput() = default;
KelCompileOutput::KelCompileOutput(KelCompileOutput&&) noexcept = default;
KelCompileOutput& KelCompileOutput::operator=(KelCompileOutput&&) noexcept = default;

std::string KelCompileOutput::GetPrintedText() const
{
    std::string sText;
    for (const KelDiagnostic& Diagnostic : m_Diagnostics)
        sText += Diagnostic.m_sPrintedText;
    return sText;
}
