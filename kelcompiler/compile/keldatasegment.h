#ifndef KELDATASEGMENT_H
#define KELDATASEGMENT_H

class KelProgram;
class KelSymbolTable;

// Replaces the data table of Program by one atom per symbol of Table, atom i
// for symbol number i.
void MakeDataSegment(KelProgram& Program, const KelSymbolTable& Table);

#endif
