#ifndef KELPRINTTEXT_H
#define KELPRINTTEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Everything the compiler shows its user passes through PrintText.

// Writes the text unchanged to the debugger output channel and then to
// standard output. Adds no line end and interprets nothing in the text.
void PrintText(const char* pText);
void PrintText(const std::string& sText);

// Debugging helpers.
void PrintFloat(float fValue);
void PrintInt(int32_t iValue);
void PrintBytes(const uint8_t* pBytes, size_t uiCount);

// Test support: while a capture is set, PrintText appends to it instead of
// writing to standard output.
void SetPrintTextCapture(std::string* pCapture);

#endif
