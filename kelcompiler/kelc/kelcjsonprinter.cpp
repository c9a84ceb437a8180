/*
 * Builds an ordered JSON object for each diagnostic or run problem and writes it as one line. The
 * object type keeps insertion order, so the order of the assignments is the order of the keys in
 * the output. Both kinds share their keys, except that a warning also carries "option".
 */
#include "kelcjsonprinter.h"

#include "kelclocateddiagnostic.h"

#include <nlohmann/json.hpp>

namespace
{
using Json = nlohmann::ordered_json;

void AddPosition(Json& Object, const KelcPosition& Position)
{
    Object["line"] = Position.m_iLine;
    Object["column"] = Position.m_iColumn;
    Object["endLine"] = Position.m_iEndLine;
    Object["endColumn"] = Position.m_iEndColumn;
}

// An indent of -1 keeps the dump on one line, and line breaks inside strings are escaped, so the
// appended newline is the only one.
std::string ToLine(const Json& Object)
{
    // Names and messages may hold bytes that are no UTF-8: they are replaced,
    // never thrown over.
    return Object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}
}

void KelcJsonPrinter::Report(const KelcLocatedDiagnostic& Diagnostic)
{
    Json Object;
    Object["file"] = Diagnostic.m_sFile;
    AddPosition(Object, Diagnostic.m_Position);
    const std::string sCode = Diagnostic.GetCodeText();
    Object["code"] = sCode.empty() ? Json(nullptr) : Json(sCode);
    Object["severity"] = Diagnostic.GetSeverityText();
    if (Diagnostic.m_bWarning)
        Object["option"] = "-W" + Diagnostic.m_sOption;
    Object["message"] = Diagnostic.m_sMessage;
    // Starting from an explicit array makes a diagnostic without notes print [] where a default
    // Json would print null.
    Json Notes = Json::array();
    for (const KelcLocatedDiagnostic::Note& Note : Diagnostic.m_Notes)
    {
        Json NoteObject;
        NoteObject["message"] = Note.m_sMessage;
        AddPosition(NoteObject, Note.m_Position);
        Notes.push_back(std::move(NoteObject));
    }
    Object["notes"] = std::move(Notes);
    Write(ToLine(Object));
}

void KelcJsonPrinter::ReportProblem(const std::string& sFile, const std::string& sMessage)
{
    Json Object;
    Object["file"] = sFile.empty() ? Json(nullptr) : Json(sFile);
    for (const char* pKey : {"line", "column", "endLine", "endColumn", "code"})
        Object[pKey] = nullptr;
    Object["severity"] = "error";
    Object["message"] = sMessage;
    Object["notes"] = Json::array();
    Write(ToLine(Object));
}
