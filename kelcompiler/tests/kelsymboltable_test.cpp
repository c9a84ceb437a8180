#include "kelsymboltable.h"

#include <gtest/gtest.h>
