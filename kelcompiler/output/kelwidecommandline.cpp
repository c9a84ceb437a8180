#include "kelwidecommandline.h"

#include "kelutf8path.h"

#include <cwchar>

KelWideCommandLine::KelWideCommandLine(int argc, wchar_t* argv[])
{
    for (int i = 0; i < argc; ++i)
    {
#if defined(_WIN32)
        m_Arguments.push_back(KelUtf8Path::FromWide(argv[i]));
#else
        // Not used outside Windows; each wide character as far as it goes.
        std::string sArgument;
        for (const wchar_t* p = argv[i]; *p; ++p)
            sArgument += static_cast<char>(*p);
        m_Arguments.push_back(sArgument);
#endif
    }
    for (std::string& sArgument : m_Arguments)
        m_Pointers.push_back(sArgument.data());
    m_Pointers.push_back(nullptr);
}
