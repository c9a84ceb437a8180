#ifndef KELCOMPILECONTEXT_H
#define KELCOMPILECONTEXT_H

#include "kelcompilestate.h"
#include "kelflextobisonpasserstack.h"
#include "kelscannerstate.h"
#include "kelsymboltable.h"
#include "keltextspan.h"

#include <vector>

class KelArena;
class KelOutermostStatementTranslator;
class KelReferenceRecorder;

// Everything one compile keeps while it runs, made by the compile and
// handed to the scanner and the parser (their only parameter): the compile
// state (KelCompileState, the base), the compile's single symbol table (the
// compiler object's, which keeps the table's storage from one compile to the
// next) and its stack of argument collectors, the scanner's place, the
// parser's error recovery, and what the compile attaches to the parse. Nothing of a compile
// is process-wide, so compiles on several threads never meet; the built-in
// catalogue they all begin with is constant data (KelCatalogueSymbols).
class KelCompileContext : public KelCompileState
{
public:
    // SymbolTable is the compile's alone while the context lives.
    KelCompileContext(KelArena& SyntaxTreeArena, KelSymbolTable& SymbolTable)
        : KelCompileState(SyntaxTreeArena), m_SymbolTable(SymbolTable)
    {
    }

    // The symbol table of the compile (the one KelSymbolTable a run once had).
    KelSymbolTable& m_SymbolTable;
    // The argument-collector stack of the compile (the one
    // KelFlexToBisonPasserStack a run once had).
    KelFlexToBisonPasserStack m_PasserStack;
    // Set while the compile parses: the parser hands it every completed
    // statement of the script's outermost list and keeps no tree of them.
    // Without it the parser builds the whole tree.
    KelOutermostStatementTranslator* m_pOutermostStatementTranslator = nullptr;
    // Set while a compile that collects the script's symbols parses.
    KelReferenceRecorder* m_pReferenceRecorder = nullptr;

    KelScannerState m_Scanner;

    // Where the parser noticed the syntax error the next error statement
    // reports: the token it could not take.
    KelTextSpan m_SyntaxErrorSpan;
    bool m_bSyntaxErrorSpanSet = false;
    // Parser stacks that grew past their first size live on the heap; a
    // parse ended by an exception leaves them here to be freed.
    std::vector<void*> m_ParserStacks;
};

#endif
