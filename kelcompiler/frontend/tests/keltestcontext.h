#ifndef KELTESTCONTEXT_H
#define KELTESTCONTEXT_H

#include "kelarena.h"
#include "kelcompilecontext.h"
#include "keldiagnostics.h"
#include "kelfrontend.h"
#include "kelfunctionfiller.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

#include <string>

// The context of one compile for a test that drives the scanner, the parser
// or the code generator itself: as a compile sets it up before it parses,
// with an empty symbol table (FillCatalogue enters the built-in functions,
// "Me" and "Player" as the filler does).
class KelTestContext
{
public:
    explicit KelTestContext(const std::string& sSourceName = "t.kel") : m_Context(m_Arena, m_Table)
    {
        m_Context.m_szSourceFilename = sSourceName;
    }
    ~KelTestContext()
    {
        EndScanning(m_Context);
        ReleaseParserStacks(m_Context);
        KelTreeNode::DeleteAll(m_Context);
    }
    KelTestContext(const KelTestContext&) = delete;
    KelTestContext& operator=(const KelTestContext&) = delete;

    KelCompileContext& operator*() { return m_Context; }
    KelCompileContext* operator->() { return &m_Context; }

    void FillCatalogue()
    {
        KelFunctionFiller Filler(m_Context.m_SymbolTable);
        Filler.FillSymbolTable();
    }

    // The lines KelCompiler prints for the diagnostics reported since the
    // last call.
    std::string TakePrinted()
    {
        std::string sOutput;
        for (const KelReportedError& Error : m_Context.m_ReportedErrors)
            sOutput += Error.m_iCode == 0 ? Error.m_sMessage
                                          : FormatErrorLine(m_Context.m_szSourceFilename, Error.m_iLine,
                                                            Error.m_iCode, Error.m_sMessage);
        m_Context.m_ReportedErrors.clear();
        return sOutput;
    }

private:
    KelArena m_Arena;
    KelSymbolTable m_Table;
    KelCompileContext m_Context;
};

#endif
