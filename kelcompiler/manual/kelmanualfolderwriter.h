#ifndef KELMANUALFOLDERWRITER_H
#define KELMANUALFOLDERWRITER_H

#include <array>
#include <string>

// Writes the whole manual of the built-in functions into one folder:
// "index.htm", "Information.htm", "Contents.htm", "Manual.htm",
// "reference.html" and "guide.html" (the script writer's guide). Contents.htm
// and Manual.htm are the same bytes that KelCompiler's manual switch writes.
//
// The six files are written together or not at all: each goes to a
// temporary file first, and only when all six are written and flushed are
// they moved over the old ones, one by one. A run that fails before that
// changes no file of the folder. Only a move that fails after the files
// before it were moved (a rename refused) leaves those new files beside the
// old rest; every file is whole either way.
class KelManualFolderWriter
{
public:
    // The files, in the order they are moved into place: every page after
    // the pages it links to.
    static constexpr std::array<const char*, 6> m_cFilenames = {"guide.html",      "reference.html", "Manual.htm",
                                                                "Contents.htm",    "Information.htm", "index.htm"};

    // Writes the six files into sFolder, which is created when it does not
    // exist. False when a file could not be written; sProblem then says which.
    static bool WriteManualFolder(const std::string& sFolder, std::string& sProblem);
};

#endif
