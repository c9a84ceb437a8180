/*
 * Gathers what the manual says about one built-in function and turns it into that function's HTML
 * block. The setters copy the caller's texts into the entry. CreateFunctionDefinitionString then
 * joins types and names into one line, and WriteOutEntry sends that line and the descriptions to
 * the stream between fixed pieces of markup. The number of parameters has to be set before
 * GetParameter can hand one out, and the name before the definition line is made.
 */
#include "kelmanualentry.h"

#include "kelcheck.h"
#include "kelsafeoutputfile.h"

namespace
{
// The pieces of one function's block, written exactly as they stand.
const char s_szBlockStart[] =
    "<!-- BLOCK --><TR><TD BGCOLOR=000000 HEIGHT=5 COLSPAN=2></TD></TR><TR><TD BGCOLOR=DDDDEE HEIGHT=50 "
    "COLSPAN=2><FONT SIZE=3><B><A ID=\"";
const char s_szAfterAnchor[] = "\">";
const char s_szBeforeDescription[] =
    "</A></B></FONT></TD></TR><TR><TD BGCOLOR=DDEEDD COLSPAN=2><FONT COLOR=000000 SIZE=2><B>Description:</B>"
    "</FONT></TD></TR><TR><TD BGCOLOR=F4F4F4 COLSPAN=2><FONT COLOR=000000 SIZE=2>";
const char s_szBeforeParameters[] =
    "</FONT></TD></TR><!--<TR><TD BGCOLOR=DDEEDD><FONT COLOR=000000 SIZE=2><B>Parameters:</B></FONT></TD>"
    "</TR>-->\t<!-- PARAMETER_BLOCKS HERE -->\t<TR><TD BGCOLOR=DDEEDD><FONT SIZE=2><B>Parameter</B></FONT>"
    "</TD><TD BGCOLOR=DDEEDD><FONT SIZE=2><B>Description</B></FONT></TD></TR>";
const char s_szBeforeReturnValue[] =
    "<!-- END OF PARAMETER_BLOCKS --></FONT></P><TR><TD BGCOLOR=DDEEDD COLSPAN=2><FONT COLOR=000000 SIZE=2>"
    "<B>Return:</B></FONT></TD></TR><TR><TD BGCOLOR=F4F4F4 COLSPAN=2><FONT COLOR=000000 SIZE=2>";
const char s_szBlockEnd[] = "</FONT></TD></TR><TR><TD COLSPAN=2><BR></TD></TR><!-- END OF BLOCK -->";

// Manual.htm is a text file: each block ends with the platform's line end.
#if defined(_WIN32)
const char s_szLineEnd[] = "\r\n";
#else
const char s_szLineEnd[] = "\n";
#endif

// A text that is null or empty writes nothing.
void WriteOptionalText(KelSafeOutputFile& Stream, const std::unique_ptr<std::string>& pText)
{
    if (pText)
        Stream.Write(pText->data(), pText->size());
}
}

const char* KelManualEntry::GetTypeCode(int iType)
{
    // An entry whose return type was never set still holds UNDEFINED and so shows "{v}". Null in
    // the default case lets CreateFunctionDefinitionString tell an unknown number from a real
    // code.
    switch (iType)
    {
    case UNDEFINED:
    case VOID:
        return "{v}";
    case STRING:
        return "{s}";
    case INT:
        return "{i}";
    case FLOAT:
        return "{f}";
    case BOOL:
        return "{b}";
    case POINT:
        return "{p}";
    case WAYPOINT:
        return "{w}";
    case CHARACTER:
        return "{c}";
    case OBJECT:
        return "{o}";
    case QUATERNION:
        return "{q}";
    default:
        return nullptr;
    }
}

void KelManualEntry::SetName(const char* pName)
{
    KEL_CHECK(pName && "KelManualEntry::SetName");
    // The name is set once; a second call finds m_pName filled and does not pass this check.
    KEL_CHECK(!m_pName && "KelManualEntry::SetName");
    m_pName = std::make_unique<std::string>(pName);
}

void KelManualEntry::SetNumberOfParameters(int iNumberOfParameters)
{
    // The maximum itself is allowed: 20 parameters take positions 0 to 19 of the array.
    KEL_CHECK(iNumberOfParameters >= 0 && iNumberOfParameters <= m_ciMaxParameters);
    // Only the bound changes here. The array holds all its slots from the start, and the slots
    // below this number are the ones that can be fetched and written.
    m_iNumberOfParameters = iNumberOfParameters;
}

void KelManualEntry::SetDescriptions(const char* pFunctionDescription, const char* pReturnValueDescription)
{
    // A null text leaves its pointer null, so this check still passes for that text in a later
    // call.
    KEL_CHECK(!m_pFunctionDescription);
    if (pFunctionDescription)
        m_pFunctionDescription = std::make_unique<std::string>(pFunctionDescription);
    KEL_CHECK(!m_pReturnValueDescription);
    if (pReturnValueDescription)
        m_pReturnValueDescription = std::make_unique<std::string>(pReturnValueDescription);
}

KelManualEntryParameter& KelManualEntry::GetParameter(int iPosition)
{
    // The bound is the number that was set, not the size of the array: with 2 parameters, position
    // 2 is refused although the slot exists.
    KEL_CHECK(iPosition >= 0 && iPosition < m_iNumberOfParameters && "KelManualEntry::GetParameter");
    return m_Parameters[static_cast<size_t>(iPosition)];
}

std::string KelManualEntry::CreateFunctionDefinitionString() const
{
    std::string sDefinition;
    if (const char* pCode = GetTypeCode(m_iReturnType))
    {
        sDefinition += pCode;
    }
    else
    {
        // The words go into the line before the check, so the line itself also shows where the
        // type was not recognised.
        sDefinition += "unrecognised type";
        KEL_CHECK(0 && "TamManualCreator::CreateFunctionDefinitionString : unrecognised script function return type");
    }

    // The name is dereferenced just below, so SetName must have been called by now.
    KEL_CHECK(m_pName);
    sDefinition += " ";
    sDefinition += *m_pName;
    sDefinition += " (";

    for (int i = 0; i < m_iNumberOfParameters; ++i)
    {
        const KelManualEntryParameter& Parameter = m_Parameters[static_cast<size_t>(i)];
        if (const char* pCode = GetTypeCode(Parameter.GetType()))
        {
            sDefinition += pCode;
        }
        else
        {
            sDefinition += "unrecognised type";
            KEL_CHECK(0 && "TamManualCreator::CreateFunctionDefinitionString : unrecognised type in scripting function "
                           "parameter list");
        }
        sDefinition += " ";
        // A parameter without a name is no failed check here; the line shows "noname" in its
        // place.
        if (const std::string* pName = Parameter.GetName())
            sDefinition += *pName;
        else
            sDefinition += "noname";
        // The comma follows each parameter but the last: with 3 parameters, positions 0 and 1 get
        // one. With none, the loop does not run and the line ends in "()".
        if (i + 1 < m_iNumberOfParameters)
            sDefinition += ", ";
    }
    sDefinition += ")";
    return sDefinition;
}

void KelManualEntry::WriteOutEntry(KelSafeOutputFile& Stream, int iEntryNumber) const
{
    Stream.WriteText(s_szBlockStart);
    // The number completes the ID attribute that s_szBlockStart leaves open, and s_szAfterAnchor
    // closes it. The pieces fit together only in this order.
    Stream.WriteText(std::to_string(iEntryNumber).c_str());
    Stream.WriteText(s_szAfterAnchor);
    const std::string sDefinition = CreateFunctionDefinitionString();
    Stream.Write(sDefinition.data(), sDefinition.size());
    Stream.WriteText(s_szBeforeDescription);
    WriteOptionalText(Stream, m_pFunctionDescription);
    Stream.WriteText(s_szBeforeParameters);
    // Each parameter writes its own table row, in position order; the slots past the set number
    // are left out.
    for (int i = 0; i < m_iNumberOfParameters; ++i)
        m_Parameters[static_cast<size_t>(i)].WriteOutParameter(Stream);
    Stream.WriteText(s_szBeforeReturnValue);
    // Without a description the cell stays empty, but its markup is written all the same, so the
    // table keeps its shape.
    WriteOptionalText(Stream, m_pReturnValueDescription);
    Stream.WriteText(s_szBlockEnd);
    Stream.WriteText(s_szLineEnd);
}
