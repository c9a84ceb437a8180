#ifndef KELDATASEGMENT_H
#define KELDATASEGMENT_H

class KelProgram;

// Replaces the data table of Program by one atom per symbol of the symbol
// table, atom i for symbol number i.
void MakeDataSegment(KelProgram& Program);

#endif
