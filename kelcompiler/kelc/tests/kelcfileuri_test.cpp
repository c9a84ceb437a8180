// File names as the URI references a SARIF log names its files by.

#include "kelcfileuri.h"

#include <gtest/gtest.h>

namespace
{
TEST(KelcFileUriTest, EncodesEverythingButTheUnreservedCharacters)
{
    const struct
    {
        const char* m_pPath;
        const char* m_pUri;
    } aCases[] = {
        {"guard.kel", "guard.kel"},
        {"scripts/guard.kel", "scripts/guard.kel"},
        {"../a_b-c~d.kel", "../a_b-c~d.kel"},
        {"my scripts/a b.kel", "my%20scripts/a%20b.kel"},
        // A colon in a relative name would be read as the end of a scheme.
        {"c:guard.kel", "c%3Aguard.kel"},
        {"50%.kel", "50%25.kel"},
        {"a#b?c.kel", "a%23b%3Fc.kel"},
        // UTF-8 bytes one by one: "é" is C3 A9.
        {"\xC3\xA9t\xC3\xA9.kel", "%C3%A9t%C3%A9.kel"},
        {"/home/kel/guard.kel", "file:///home/kel/guard.kel"},
        {"/home/kel/my guard.kel", "file:///home/kel/my%20guard.kel"},
        {"scripts\\guard.kel", "scripts/guard.kel"},
        {"C:\\kel\\guard.kel", "file:///C:/kel/guard.kel"},
    };
    for (const auto& Case : aCases)
        EXPECT_EQ(KelcFileUri::FromPath(Case.m_pPath), Case.m_pUri) << Case.m_pPath;
}

TEST(KelcFileUriTest, AFolderEndsInASlash)
{
    EXPECT_EQ(KelcFileUri::FromFolder("/home/kel"), "file:///home/kel/");
    EXPECT_EQ(KelcFileUri::FromFolder("/home/kel/"), "file:///home/kel/");
    EXPECT_EQ(KelcFileUri::FromFolder("/"), "file:///");
}
}
