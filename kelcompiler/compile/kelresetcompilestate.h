#ifndef KELRESETCOMPILESTATE_H
#define KELRESETCOMPILESTATE_H

// The state a compile starts from: an empty symbol table, no tree, no open
// argument list, no pending name, no code generator attached, line 1, no
// errors, no constants.
void ResetCompileState();
// The same, but the symbol table is left as it is.
void ResetCompileStateButSymbols();

#endif
