// A button's target proxy whose record is read before the button claims it: the
// menu's record stands inside the button's (the item names its menu), so the menu's
// proxy list is read first. The menu must still list the proxy where the file had it.

#include "tests/model/menus/CDvdMenuTestSupport.h"

#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"

#include <gtest/gtest.h>

TEST(MenuProxyReadTest, AProxyClaimedAfterItsMenuWasReadKeepsItsPlace)
{
    CDvdProject project;
    CDvdMenu* first = project.AddMenu(-1, nullptr);
    CDvdMenu* second = project.AddMenu(-1, nullptr);
    const CDvdMenuButton prototype;
    auto* a = static_cast<CDvdMenuButton*>(first->AddItem(&prototype, -1));
    auto* b = static_cast<CDvdMenuButton*>(first->AddItem(&prototype, -1));
    auto* c = static_cast<CDvdMenuButton*>(second->AddItem(&prototype, -1));
    a->SetTarget(second);
    b->SetTarget(first);
    c->SetTarget(a->GetTargetProxy());
    second->GetButtonAt(0)->GetTargetProxy();
    b->GetTargetProxy();

    const Bytes saved = StoreBytes([&](CArchive& ar) { SerializeProjectFile(ar, project); });
    CDvdProject read;
    LoadBytes(saved, [&](CArchive& ar) { LoadProjectFile(ar, read); });
    CDvdMenu* readFirst = read.GetMenuAt(0);
    CDvdMenuButton* readA = readFirst->GetButtonAt(0);
    ASSERT_NE(readA->PeekTargetProxy(), nullptr);
    EXPECT_EQ(read.GetMenuAt(1)->GetButtonAt(0)->GetTarget(), readA->PeekTargetProxy());
    EXPECT_EQ(readFirst->GetProxyCount(), 2);
    const Bytes again = StoreBytes([&](CArchive& ar) { SerializeProjectFile(ar, read); });
    EXPECT_TRUE(again == saved) << "written again: " << again.size() << " bytes, read: " << saved.size();
}
