#ifndef KELDATATYPE_H
#define KELDATATYPE_H

// Data type codes shared by the catalogue, the type rules, the argument checks
// and the manual. The numbers are part of the catalogue's data and must not
// change.
enum KelDataType : int
{
    UNDEFINED = 0,
    VOID = 1,
    STRING = 2,
    INT = 3,
    FLOAT = 4,
    BOOL = 5,
    POINT = 6,
    WAYPOINT = 7,
    CHARACTER = 8,
    OBJECT = 9,
    QUATERNION = 10,
};

constexpr int g_ciLastDataType = QUATERNION;

// The word a script writes for a type ("int", "point", ...), as the manual
// pages and the language server show signatures; "any" for UNDEFINED, the
// type of a position that takes any value.
inline const char* GetScriptTypeName(int iDataType)
{
    static const char* const s_apNames[] = {"any",   "void",     "string",    "int",    "float",     "bool",
                                            "point", "waypoint", "character", "object", "quaternion"};
    return iDataType >= 0 && iDataType <= g_ciLastDataType ? s_apNames[iDataType] : "any";
}

#endif
