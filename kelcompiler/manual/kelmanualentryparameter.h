#ifndef KELMANUALENTRYPARAMETER_H
#define KELMANUALENTRYPARAMETER_H

#include "keldatatype.h"

#include <memory>
#include <string>

class KelSafeOutputFile;

// One parameter of a built-in function in the HTML manual: its name, its
// description and its declared data type. Every text is the parameter's own
// copy; a missing text is null.
class KelManualEntryParameter
{
public:
    // The name must be given; the description may be null. Both are set once.
    void SetNameAndDescription(const char* pName, const char* pDescription);
    void SetType(int iType) { m_iParameterType = iType; }

    int GetType() const { return m_iParameterType; }
    // Null while the parameter has no name.
    const std::string* GetName() const { return m_pName.get(); }

    // The parameter's row of the entry's parameter table.
    void WriteOutParameter(KelSafeOutputFile& Stream) const;

private:
    std::unique_ptr<std::string> m_pName;
    std::unique_ptr<std::string> m_pDescription;
    int m_iParameterType = UNDEFINED;
};

#endif
