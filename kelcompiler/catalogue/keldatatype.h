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

#endif
