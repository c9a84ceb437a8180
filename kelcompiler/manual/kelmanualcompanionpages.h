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
// The guide is a page of the folder too, "guide.html" (KelGuidePageCreator),
// which Information.htm links to as GetGuideLink().
class KelManualCompanionPages
{
public:
    static std::string CreateIndexPage();
    static std::string CreateInformationPage();

    // The link from the manual's pages to the guide: "guide.html".
    static const char* GetGuideLink();
};

#endif
