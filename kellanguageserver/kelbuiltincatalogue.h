#ifndef KELBUILTINCATALOGUE_H
#define KELBUILTINCATALOGUE_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct KelCatalogueRow;

// The built-in functions as script writers read about them: signatures with
// the script's type names and the parameter names, and the texts of the
// manual (description, parameters, return value) as Markdown or plain text.
// A built-in's index is its position in the catalogue: the AI functions,
// then the driver functions.
class KelBuiltinCatalogue
{
public:
    struct KelSignature
    {
        // "int RandomInt(int iMin, int iMax)"
        std::string m_sLabel;
        // Where each parameter stands in the label, [begin, end) in bytes;
        // a function that takes any number of arguments ends with "...".
        std::vector<std::pair<int, int>> m_Parameters;
    };

    static const KelBuiltinCatalogue& Get();

    int GetCount() const { return static_cast<int>(m_Rows.size()); }
    const KelCatalogueRow& GetRow(int iIndex) const { return *m_Rows[static_cast<size_t>(iIndex)]; }
    // The index of the built-in of that exact name; -1 when there is none.
    int Find(std::string_view Name) const;

    KelSignature GetSignature(int iIndex) const;
    // The documentation of a hover or a completion item: the signature as
    // a code block, the description, the parameters and the return value.
    std::string GetDocumentation(int iIndex, bool bMarkdown) const;
    // The description alone, and one parameter's description.
    std::string GetDescription(int iIndex, bool bMarkdown) const;
    std::string GetParameterDescription(int iIndex, int iParameter, bool bMarkdown) const;
    // A snippet that calls the function with a placeholder for each
    // parameter: "RandomInt(${1:iMin}, ${2:iMax})".
    std::string GetSnippet(int iIndex) const;

    // A catalogue text ("<br>" and "<p>" are its only markup) as Markdown
    // or as plain text.
    static std::string ConvertText(std::string_view Text, bool bMarkdown);

private:
    KelBuiltinCatalogue();

    std::vector<const KelCatalogueRow*> m_Rows;
    std::unordered_map<std::string_view, int> m_ByName;
};

#endif
