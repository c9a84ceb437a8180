#ifndef KELMANUALENTRY_H
#define KELMANUALENTRY_H

#include "keldatatype.h"
#include "kelmanualentryparameter.h"

#include <array>
#include <memory>
#include <string>

class KelSafeOutputFile;

// One built-in function in the HTML manual: name, return type, parameters and
// the descriptions. Every text is the entry's own copy; a missing text is null.
class KelManualEntry
{
public:
    // No built-in function has more parameters than this.
    static constexpr int m_ciMaxParameters = 20;

    void SetName(const char* pName);
    void SetNumberOfParameters(int iNumberOfParameters);
    void SetReturnType(int iReturnType) { m_iReturnType = iReturnType; }
    // Either text may be null; each is set once.
    void SetDescriptions(const char* pFunctionDescription, const char* pReturnValueDescription);

    // Parameter iPosition, which must lie below the number of parameters.
    KelManualEntryParameter& GetParameter(int iPosition);

    // Null while the entry has no name.
    const std::string* GetName() const { return m_pName.get(); }
    int GetNumberOfParameters() const { return m_iNumberOfParameters; }

    // The code that stands for a data type in the definition line ("{i}" for
    // INT; UNDEFINED and VOID share "{v}"); null for a number that is no data
    // type.
    static const char* GetTypeCode(int iType);

    // The definition line, e.g. "{i} Wait ({f} Time)".
    std::string CreateFunctionDefinitionString() const;

    // The entry's block of Manual.htm; iEntryNumber is the anchor that the
    // index of Contents.htm links to.
    void WriteOutEntry(KelSafeOutputFile& Stream, int iEntryNumber) const;

private:
    std::array<KelManualEntryParameter, m_ciMaxParameters> m_Parameters;
    std::unique_ptr<std::string> m_pName;
    int m_iNumberOfParameters = 0;
    int m_iReturnType = UNDEFINED;
    std::unique_ptr<std::string> m_pFunctionDescription;
    std::unique_ptr<std::string> m_pReturnValueDescription;
};

#endif
