#ifndef KELREFERENCEPAGECREATOR_H
#define KELREFERENCEPAGECREATOR_H

#include "kelcataloguerow.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Makes "reference.html": every built-in function on one self-contained page
// (inline style and script, no other file needed), grouped by family and, in
// a family, by the leading word of the name ("Get", "D_Set"). Each function
// has its signature with parameter names, its description, its parameters and
// its return value, and an anchor of its own name (reference.html#Wait).
//
// Names of other functions in the descriptions are links to their entries.
//
// A search box finds functions as one types, by KelReferenceSearch's rule
// (kelreferencesearch.h): every word of the query, but stop words, found in
// the name's words, a parameter name or the description, itself or through a
// synonym; the functions found stand in a list of their own, best first, the
// groups hidden meanwhile, and a count tells how many were found. The script
// creates the box: with scripts off the box never appears and every function
// is shown in its group.
class KelReferencePageCreator
{
public:
    // One family of functions: a heading, an introduction and its rows.
    struct Family
    {
        std::string m_sTitle;        // "AI functions", "Driver functions"
        std::string m_sInSentence;   // "AI functions", "driver functions"
        std::string m_sKey;          // short lower-case word for ids: "ai"
        std::string m_sIntroduction; // plain text under the heading
        std::span<const KelCatalogueRow> m_Rows;
    };

    // A leading word shared by fewer functions of a family than this makes no
    // group of its own: those functions stand in the family's group "Others".
    static constexpr size_t m_ciMinGroupSize = 3;

    // The catalogue's two families: the AI functions, then the driver
    // functions.
    static std::vector<Family> GetCatalogueFamilies();

    // The page for the given families, as one string.
    static std::string CreatePage(const std::vector<Family>& Families);
    static std::string CreatePage() { return CreatePage(GetCatalogueFamilies()); }

    // The word a name is grouped by: an upper-case prefix ending in "_" is
    // kept, then the first word, a capital with the small letters and digits
    // after it ("D_SetGlobalInt" gives "D_Set", "Wait" gives "Wait") or a run
    // of capitals before the next word ("D_DOBCoronaEnable" gives "D_DOB").
    static std::string GetGroupWord(std::string_view Name);

    // How the page writes a data type in a signature: the script's type
    // keyword ("int", "character"), "void" for VOID and "any" for UNDEFINED,
    // the type of a position that takes a value of any type.
    static const char* GetTypeName(int iType);
};

#endif
