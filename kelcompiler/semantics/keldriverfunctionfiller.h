#ifndef KELDRIVERFUNCTIONFILLER_H
#define KELDRIVERFUNCTIONFILLER_H

class KelFunctionFiller;

// Enters the driver-function block of the catalogue (the "D_" functions)
// through the filler's operations. Has no state.
class KelDriverFunctionFiller
{
public:
    void FillDriverFunctions(KelFunctionFiller& Filler) const;
};

#endif
