/*
 * Holds the texts of one parameter and writes them as a table row with two cells, the name on the
 * left and the description on the right. The type is not part of the row; the entry reads it for
 * its definition line.
 */
#include "kelmanualentryparameter.h"

#include "kelcheck.h"
#include "kelsafeoutputfile.h"

namespace
{
// The pieces of one parameter row, written exactly as they stand.
const char s_szParameterStart[] =
    "\t<!-- PARAM_BLOCK -->\t<TR>\t<TD BGCOLOR=DDDDEE><FONT COLOR=000000 SIZE=2><B>";
const char s_szParameterMiddle[] = ":</B></FONT></TD>\t<TD BGCOLOR=EEEEEE><FONT COLOR=000000 SIZE=2>";
const char s_szParameterEnd[] = "</FONT></TD>\t</TR>\t<!-- END OF PARAM_BLOCK -->";

// A text that is null or empty writes nothing.
void WriteOptionalText(KelSafeOutputFile& Stream, const std::unique_ptr<std::string>& pText)
{
    if (pText)
        Stream.Write(pText->data(), pText->size());
}
}

void KelManualEntryParameter::SetNameAndDescription(const char* pName, const char* pDescription)
{
    // The first call leaves a name behind, so this check catches a second call even when the first
    // gave no description.
    KEL_CHECK(!m_pName);
    KEL_CHECK(!m_pDescription);
    KEL_CHECK(pName && "KelManualEntryParameter::SetNameAndDescription");
    m_pName = std::make_unique<std::string>(pName);
    if (pDescription)
        m_pDescription = std::make_unique<std::string>(pDescription);
}

void KelManualEntryParameter::WriteOutParameter(KelSafeOutputFile& Stream) const
{
    Stream.WriteText(s_szParameterStart);
    WriteOptionalText(Stream, m_pName);
    Stream.WriteText(s_szParameterMiddle);
    // A missing description gives an empty cell, not a missing one.
    WriteOptionalText(Stream, m_pDescription);
    Stream.WriteText(s_szParameterEnd);
}
