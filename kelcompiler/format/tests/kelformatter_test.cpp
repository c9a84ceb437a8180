#include "kelformatter.h"
#include <gtest/gtest.h>
TEST(KelFormatter, Smoke)
{
    const KelFormatResult R = KelFormatter().Format("a.kel", "int   x;x=1+2;if(x==3){Wait(1.0);}else x=2;\n");
    std::printf("%d\n[%s]\n", (int)R.m_eStatus, R.m_sText.c_str());
}
