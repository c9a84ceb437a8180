#ifndef KELCFILEURI_H
#define KELCFILEURI_H

#include <string>

// File names as URI references, for logs that name files by URI.
class KelcFileUri
{
public:
    // A relative name as a relative reference ("scripts/a%20b.kel"), an
    // absolute one as a file URI ("file:///home/a/guard.kel"). Every byte
    // but letters, digits, "-", ".", "_", "~" and "/" is percent-encoded,
    // so a ":" can never be read as a scheme; a "\" counts as "/".
    static std::string FromPath(const std::string& sPath);
    // The folder as a file URI ending in "/", a base for relative references.
    static std::string FromFolder(const std::string& sAbsoluteFolder);
};

#endif
