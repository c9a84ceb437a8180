#ifndef KELCFUNCTIONTABLEWRITER_H
#define KELCFUNCTIONTABLEWRITER_H

#include <string>

// Writes the function table: the atoms of all built-in functions in
// catalogue order behind a short header, the same bytes KelCompiler's manual
// switch writes as FunctionTable.bin. It depends on the catalogue only.
class KelcFunctionTableWriter
{
public:
    // False when the file could not be written; rsError then says why.
    static bool Write(const std::string& sFilename, std::string& rsError);
};

#endif
