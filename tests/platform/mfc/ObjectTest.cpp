/*
 * Checks the run-time class records registered by the macros in TestObjects.cpp, first through an
 * object's own record and then through lookup and creation by name.
 */
#include "platform/mfc/CObject.h"
#include "tests/platform/mfc/TestObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ObjectTest, RuntimeClassRecordsAndKindTests)
{
    CLeaf leaf;
    EXPECT_STREQ(leaf.GetRuntimeClass()->m_lpszClassName, "CLeaf");
    EXPECT_EQ(leaf.GetRuntimeClass(), RUNTIME_CLASS(CLeaf));
    EXPECT_EQ(RUNTIME_CLASS(CLeaf)->m_pBaseClass, RUNTIME_CLASS(CTestShape));
    EXPECT_TRUE(leaf.IsKindOf(RUNTIME_CLASS(CLeaf)));
    EXPECT_TRUE(leaf.IsKindOf(RUNTIME_CLASS(CTestShape)));
    EXPECT_TRUE(leaf.IsKindOf(RUNTIME_CLASS(CObject)));
    // CHolder is a sibling with the same base class, so the walk up from CLeaf never meets its
    // record.
    EXPECT_FALSE(leaf.IsKindOf(RUNTIME_CLASS(CHolder)));
    EXPECT_TRUE(leaf.IsSerializable());
    EXPECT_EQ(RUNTIME_CLASS(CSchemaTwo)->m_wSchema, 2u);
    EXPECT_FALSE(RUNTIME_CLASS(CAbstractish)->IsSerializable());
}

TEST(ObjectTest, CreationByName)
{
    // The caller owns what CreateObject returns; deleting it through CObject relies on the virtual
    // destructor.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CHolder"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CHolder)));
    std::unique_ptr<CObject> wide(CRuntimeClass::CreateObject(u"CLeaf"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetRuntimeClass(), RUNTIME_CLASS(CLeaf));

    // A class declared as dynamic only is still registered: its record is found by name, yet
    // creation gives null.
    EXPECT_EQ(CRuntimeClass::FromName("CAbstractish"), RUNTIME_CLASS(CAbstractish));
    EXPECT_EQ(CRuntimeClass::CreateObject("CAbstractish"), nullptr); // not creatable
    EXPECT_EQ(CRuntimeClass::FromName("cleaf"), nullptr);             // names are exact
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
}

} // namespace
