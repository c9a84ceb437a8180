#ifndef KELCSOURCEFILE_H
#define KELCSOURCEFILE_H

#include <string>

// Reads a script's bytes as they are (binary: a carriage return before a
// line feed stays part of the line end).
class KelcSourceFile
{
public:
    // False when the file cannot be read; rsError then says why
    // ("No such file or directory", "Is a directory").
    static bool Read(const std::string& sPath, std::string& rsBytes, std::string& rsError);
    // The same for standard input, read to its end.
    static bool ReadStandardInput(std::string& rsBytes, std::string& rsError);
};

#endif
