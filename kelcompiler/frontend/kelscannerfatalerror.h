#ifndef KELSCANNERFATALERROR_H
#define KELSCANNERFATALERROR_H

#include <stdexcept>

// The scanner cannot go on (it got no memory for its buffer). Thrown out of
// the scanner and caught by the compile, which reports it.
class KelScannerFatalError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

#endif
