#ifndef KELMANUALCOMPANIONPAGES_H
#define KELMANUALCOMPANIONPAGES_H

#include <string>

// The two pages that go with "Contents.htm" and "Manual.htm" in a manual
// folder:
//
// - "index.htm", the frame set to open: "Contents.htm" on the left, and the
//   content frame named "main" on the right, which the index's links target
//   and which shows "Information.htm" first.
// - "Information.htm", the page the index's "Information" link opens: what
//   the manual is, how to read an entry, what each type code of the
//   definition lines stands for, and links to the guide and to
//   "reference.html".
//
// The guide is not part of the folder: an installed manual lives in
// share/doc/kelscripttools/manual/, the guide beside it as
// share/doc/kelscripttools/guide.md, so Information.htm links to it as
// GetGuideLink().
class KelManualCompanionPages
{
public:
    static std::string CreateIndexPage();
    static std::string CreateInformationPage();

    // The link from the manual's folder to the guide: "../guide.md".
    static const char* GetGuideLink();
};

#endif
