#ifndef KELSCRIPTWORDS_H
#define KELSCRIPTWORDS_H

#include <string>
#include <string_view>
#include <vector>

// The words of the script language: statement keywords, type keywords and
// reserved words, each in its two forms (all lower case, or with a capital
// first letter), and what makes a name.
class KelScriptWords
{
public:
    enum class KelWordKind
    {
        NONE,
        STATEMENT, // if else while print input
        TYPE,      // int float string point waypoint character object quaternion
        RESERVED,  // switch case default
    };

    // The lower-case forms.
    static const std::vector<std::string_view>& GetStatementKeywords();
    static const std::vector<std::string_view>& GetTypeKeywords();

    static KelWordKind GetKind(std::string_view Word);
    // One line about a keyword or reserved word (either form), as Markdown;
    // empty for any other word.
    static std::string Describe(std::string_view Word);
    // A name as the scanner reads one: [A-Za-z_][A-Za-z0-9_]*.
    static bool IsName(std::string_view Text);
    // The script's name of a data type code: "int", "float", ... "void";
    // "any" for a value of any type.
    static std::string_view GetTypeName(int iDataType);
};

#endif
