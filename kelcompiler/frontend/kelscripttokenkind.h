#ifndef KELSCRIPTTOKENKIND_H
#define KELSCRIPTTOKENKIND_H

// The kinds of what the scanner reads, comments included.
enum class KelScriptTokenKind
{
    KEYWORD,  // if else while print input
    TYPE,     // int float string point waypoint character object quaternion
    RESERVED, // switch case default
    FUNCTION, // a built-in's name
    NAME,     // any other name
    NUMBER,
    STRING,
    COMMENT,
    OPERATOR, // operators and punctuation
    INVALID,  // a character the language has no token for
};

#endif
