// The archive form of the model: records byte for byte, object identity
// through back-references, class checks, bounded counts, and the bookkeeping
// that keeps a damaged graph from leaking or owning an object twice.

#include "ModelTestSupport.h"

#include "model/objects/CProjLoadScope.h"
#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdPlayList.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

// The bytes of a new-class tag with its schema 0 and name.
void PutNewClass(Bytes& b, const char* name)
{
    PutWord(b, 0xFFFF);
    PutWord(b, 0);
    PutWord(b, static_cast<std::uint16_t>(std::strlen(name)));
    b.insert(b.end(), name, name + std::strlen(name));
}

void PutShortString(Bytes& b, const char16_t* s)
{
    const std::size_t n = std::char_traits<char16_t>::length(s);
    b.push_back(0xFF);
    PutWord(b, 0xFFFE);
    b.push_back(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        PutWord(b, s[i]);
}

int ArchiveCause(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    try {
        LoadBytes(bytes, read);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

// A root owner and an owner "inner" that lists a counted target X, whose end
// target is inner. The root either ends in X and lists inner, or (xTwice)
// lists X itself, which makes X owned twice.
Bytes WriteNestedGraph(bool xTwice)
{
    auto* x = new CCountedTarget;
    auto* inner = new CTestOwner;
    x->SetTarget(inner);
    inner->m_children.AddTail(static_cast<CDvdProjObj*>(x));
    CTestOwner root;
    if (!xTwice)
        root.SetTarget(x);
    root.m_children.AddTail(static_cast<CDvdProjObj*>(xTwice ? static_cast<CDvdProjObj*>(x) : inner));
    const Bytes bytes = StoreBytes([&](CArchive& ar) { root.Serialize(ar); });
    root.m_children.RemoveAll();
    delete inner; // deletes x with it
    return bytes;
}

class ArchiveFormatTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(CCountedTarget::s_live, 0);
        EXPECT_EQ(CTestOwner::s_live, 0);
    }
};

TEST_F(ArchiveFormatTest, TargetRecordByteForByte)
{
    CDvdTgtProjObj obj;
    obj.SetName(u"M");
    const RECT r{1, -2, 300, 4};
    obj.SetRect(&r);
    obj.SetStillTime(-1);
    obj.SetProhibitedOps(5);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { obj.Serialize(ar); });

    Bytes expected;
    PutShortString(expected, u"M");
    for (std::uint32_t v : {1u, 0xFFFFFFFEu, 300u, 4u})
        PutDword(expected, v);
    PutWord(expected, 0);           // no end target
    PutDword(expected, 0xFFFFFFFF); // still forever
    PutDword(expected, 5);          // user operations
    EXPECT_EQ(bytes, expected);
}

TEST_F(ArchiveFormatTest, LongNameUsesTheSixteenBitLength)
{
    CDvdProjObj obj;
    obj.SetName(CString(u'a', 300));
    const Bytes bytes = StoreBytes([&](CArchive& ar) { obj.Serialize(ar); });
    ASSERT_EQ(bytes.size(), 6u + 600u + 16u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
}

TEST_F(ArchiveFormatTest, GraphKeepsIdentityAndRegistrations)
{
    // Two play lists that end in each other and share an entry: the shared
    // target is written in full once, then by back-reference.
    CDvdTgtProjObj shared;
    shared.SetName(u"Track");
    CDvdPlayList a;
    CDvdPlayList b;
    a.SetName(u"A");
    b.SetName(u"B");
    a.SetTarget(&b);
    b.SetTarget(&a);
    a.InsertAt(&shared, 0);
    b.InsertAt(&shared, 0);
    b.InsertAt(&shared, 1);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << static_cast<const CObject*>(&a); });

    CProjLoadScope scope;
    CDvdPlayList* readA = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { readA = ProjArchive::ReadProjRef<CDvdPlayList>(ar); });
    ASSERT_NE(readA, nullptr);
    auto* readB = dynamic_cast<CDvdPlayList*>(readA->GetTarget());
    ASSERT_NE(readB, nullptr);
    EXPECT_EQ(CString(readB->GetName()), u"B");
    EXPECT_EQ(readB->GetTarget(), readA);
    ASSERT_EQ(readB->GetCount(), 2);
    CDvdTgtProjObj* readShared = readA->GetAt(readA->GetHeadPosition());
    EXPECT_EQ(readB->GetAt(readB->FindIndex(0)), readShared);
    EXPECT_EQ(readB->GetAt(readB->FindIndex(1)), readShared);
    EXPECT_EQ(readShared->GetLinkTarget()->GetReferenceCount(), 3);
    EXPECT_EQ(readA->GetLinkTarget()->GetReferenceCount(), 1);
    // Nothing owns them: the scope deletes all three when it ends, in any
    // order, each clearing the others' references.
    EXPECT_EQ(scope.GetLooseCount(), 3);
}

TEST_F(ArchiveFormatTest, ReferencesOfTheWrongClassAreRefused)
{
    // An end target that is a plain project object, not a jump target.
    Bytes bytes;
    PutShortString(bytes, u"X");
    for (int i = 0; i < 4; ++i)
        PutDword(bytes, 0);
    PutNewClass(bytes, "CDvdProjObj");
    PutShortString(bytes, u"Y");
    for (int i = 0; i < 4; ++i)
        PutDword(bytes, 0);
    PutDword(bytes, 0);
    PutDword(bytes, 0);
    CDvdTgtProjObj obj;
    EXPECT_EQ(ArchiveCause(bytes, [&](CArchive& ar) { obj.Serialize(ar); }), CArchiveException::badClass);
    EXPECT_EQ(obj.GetTarget(), nullptr);
}

TEST_F(ArchiveFormatTest, OwnedListsAreCheckedElementByElement)
{
    CCountedTarget element;
    const Bytes good = StoreBytes([&](CArchive& ar) {
        ar.WriteCount(1);
        ar << static_cast<const CObject*>(&element);
    });
    Bytes twice;
    PutWord(twice, 2);
    twice.insert(twice.end(), good.begin() + 2, good.end());
    PutWord(twice, 1); // back-reference to the same object
    Bytes withNull;
    PutWord(withNull, 1);
    PutWord(withNull, 0);
    Bytes tooMany;
    PutWord(tooMany, 0xFFFF);
    PutDword(tooMany, 0x7FFFFFFF); // far more references than bytes left
    PutWord(tooMany, 0);

    struct Row {
        const char* name;
        const Bytes& bytes;
        int cause;
        int kept; // elements the owner holds (and frees) afterwards
    } rows[] = {
        {"good", good, CArchiveException::none, 1},
        {"one object twice", twice, CArchiveException::badIndex, 1},
        {"no object", withNull, CArchiveException::badIndex, 0},
        {"count beyond the data", tooMany, CArchiveException::endOfFile, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool scoped : {true, false}) {
            CTestOwner owner;
            {
                std::unique_ptr<CProjLoadScope> scope(scoped ? new CProjLoadScope : nullptr);
                const int cause = ArchiveCause(row.bytes, [&](CArchive& ar) {
                    ProjArchive::ReadOwnedList<CDvdProjObj>(
                        ar, owner, [&](CDvdProjObj* c) { owner.m_children.AddTail(c); },
                        [&](CDvdProjObj* c) { owner.m_children.RemoveAt(owner.m_children.Find(static_cast<void*>(c))); });
                });
                EXPECT_EQ(cause, row.cause);
            }
            EXPECT_EQ(owner.m_children.GetCount(), row.kept);
        }
    }
    // A list of play lists refuses a plain jump target.
    CTestOwner owner;
    EXPECT_EQ(ArchiveCause(good,
                           [&](CArchive& ar) {
                               CProjLoadScope scope;
                               ProjArchive::ReadOwnedList<CDvdPlayList>(
                                   ar, owner, [&](CDvdPlayList* c) { owner.m_children.AddTail(c); },
                                   [](CDvdPlayList*) {});
                           }),
              CArchiveException::badClass);
    EXPECT_TRUE(owner.m_children.IsEmpty());
}

TEST_F(ArchiveFormatTest, UnadoptedObjectsAreDeletedWithTheScope)
{
    // A counted target reached only as an end target is read, then dropped.
    auto* orphan = new CCountedTarget;
    CDvdTgtProjObj holder;
    holder.SetTarget(orphan);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { holder.Serialize(ar); });
    delete orphan;
    CDvdTgtProjObj reader;
    {
        CProjLoadScope scope;
        LoadBytes(bytes, [&](CArchive& ar) { reader.Serialize(ar); });
        EXPECT_EQ(CCountedTarget::s_live, 1);
        EXPECT_NE(reader.GetTarget(), nullptr);
    }
    EXPECT_EQ(CCountedTarget::s_live, 0);
    EXPECT_EQ(reader.GetTarget(), nullptr);
}

TEST_F(ArchiveFormatTest, AdoptedWhileUnfinishedThenFailing)
{
    // The root ends in X, whose record is met first; X's end target is a new
    // owner whose list holds X while X's own record is still being read; the
    // root's list then takes the owner. Every shorter copy of the file ends
    // somewhere inside that nesting: whatever the archive deletes must leave
    // the lists that took it, and nothing read may leak.
    const Bytes full = WriteNestedGraph(false);

    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        CTestOwner reader;
        int cause;
        {
            CProjLoadScope scope;
            cause = ArchiveCause(bytes, [&](CArchive& ar) { reader.Serialize(ar); });
        }
        if (cut < full.size()) {
            EXPECT_NE(cause, CArchiveException::none);
            continue;
        }
        EXPECT_EQ(cause, CArchiveException::none);
        ASSERT_EQ(reader.m_children.GetCount(), 1);
        auto* readInner = static_cast<CTestOwner*>(static_cast<CDvdProjObj*>(reader.m_children.GetHead()));
        ASSERT_EQ(readInner->m_children.GetCount(), 1);
        auto* readX = static_cast<CDvdTgtProjObj*>(static_cast<CDvdProjObj*>(readInner->m_children.GetHead()));
        EXPECT_EQ(reader.GetTarget(), readX);
        EXPECT_EQ(readX->GetTarget(), readInner);
        EXPECT_EQ(CCountedTarget::s_live, 1);
    }
}

TEST_F(ArchiveFormatTest, OwnershipNeverRunsInACircle)
{
    // An owner met as the root's end target lists itself; another pair of
    // owners list each other. Either would own itself and never be freed.
    auto* self = new CTestOwner;
    self->m_children.AddTail(static_cast<CDvdProjObj*>(self));
    auto* a = new CTestOwner;
    auto* b = new CTestOwner;
    a->SetTarget(b);
    b->m_children.AddTail(static_cast<CDvdProjObj*>(a));
    a->m_children.AddTail(static_cast<CDvdProjObj*>(b));
    for (CTestOwner* first : {self, a}) {
        CTestOwner root;
        root.SetTarget(first);
        const Bytes bytes = StoreBytes([&](CArchive& ar) { root.Serialize(ar); });
        CTestOwner reader;
        int cause;
        {
            CProjLoadScope scope;
            cause = ArchiveCause(bytes, [&](CArchive& ar) { reader.Serialize(ar); });
        }
        EXPECT_EQ(cause, CArchiveException::badIndex);
        EXPECT_EQ(reader.GetTarget(), nullptr);
    }
    for (CTestOwner* owner : {self, a, b})
        owner->m_children.RemoveAll();
    delete self;
    delete a;
    delete b;
}

TEST_F(ArchiveFormatTest, AnObjectOwnedTwiceIsRefused)
{
    // X stands in the root's list and in the list of an owner read inside
    // X's own record.
    const Bytes bytes = WriteNestedGraph(true);

    CTestOwner reader;
    int cause;
    {
        CProjLoadScope scope;
        cause = ArchiveCause(bytes, [&](CArchive& ar) { reader.Serialize(ar); });
    }
    EXPECT_EQ(cause, CArchiveException::badIndex);
    EXPECT_TRUE(reader.m_children.IsEmpty());
}

TEST_F(ArchiveFormatTest, EveryModelClassIsCreatableByName)
{
    // An archive names a class the first time it meets it; the reader must
    // find it even when nothing else in the program mentions the class.
    for (const char* name : {"CDvdColor", "CDvdColorPalette", "CDvdMenu", "CDvdMenuBackgnd", "CDvdMenuButton",
                             "CDvdMenuButtonTgt", "CDvdMenuDropZone", "CDvdMenuObj", "CDvdMenuText", "CDvdPlayList",
                             "CDvdProjObj", "CDvdRemoteCtrl", "CDvdTgtProjObj", "CDvdText", "CMenuVisual", "CWidget",
                             "CTool", "CStyle", "CStyleText", "CStyleDropZone", "CStyleButton", "CStyleMenu",
                             "CDvdProject", "CDvdTrack", "CDvdTrackMark", "CDvdTrackStory", "CDvdTrackSubpic"}) {
        SCOPED_TRACE(name);
        const CRuntimeClass* runtime = CRuntimeClass::FromName(std::string_view(name));
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->m_wSchema, 0u);
        std::unique_ptr<CObject> object(runtime->CreateObject());
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsKindOf(runtime));
    }
}

} // namespace
