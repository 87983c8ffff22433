#include "platform/mfc/CArchive.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CObList.h"
#include "tests/platform/mfc/TestObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Store(const std::function<void(CArchive&)>& write, int bufferSize = 4096)
{
    CMemFile file(64);
    CArchive ar(&file, CArchive::store, bufferSize);
    write(ar);
    ar.Close();
    const ULONGLONG n = file.GetLength();
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

// A loading archive over a copy of the bytes.
struct Loader {
    explicit Loader(Bytes bytes) : data(std::move(bytes)), file(data.data(), static_cast<UINT>(data.size())),
                                   ar(&file, CArchive::load) {}
    Bytes data;
    CMemFile file;
    CArchive ar;
};

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Ascii(const char* s)
{
    return Bytes(s, s + std::char_traits<char>::length(s));
}

Bytes Utf16(const CString& s)
{
    Bytes out;
    for (char16_t c : s.View()) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

int CauseOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (CArchiveException& e) {
        e.Delete();
        return e.m_cause;
    }
    return -1;
}

TEST(ArchiveTest, ScalarsAreLittleEndian)
{
    const Bytes got = Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDE) << int(-2) << 1.0 << 1.5f
           << ULONGLONG(0x0102030405060708ull) << u'\u20AC' << RECT{1, -1, 2, 3};
    });
    const Bytes want = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF,
                        0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0xC0, 0x3F,
                        8, 7, 6, 5, 4, 3, 2, 1, 0xAC, 0x20,
                        1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(got, want);

    Loader in(want);
    BYTE b;
    WORD w;
    DWORD d;
    int i;
    double x;
    float f;
    ULONGLONG q;
    char16_t c;
    RECT r;
    in.ar >> b >> w >> d >> i >> x >> f >> q >> c >> r;
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(d, 0x789ABCDEu);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(q, 0x0102030405060708ull);
    EXPECT_EQ(c, u'\u20AC');
    EXPECT_EQ(CauseOf([&] { in.ar >> b; }), CArchiveException::endOfFile);
}

TEST(ArchiveTest, StringLengthForms)
{
    struct Row {
        const char* name;
        int length;
        Bytes prefix;
    };
    const Row rows[] = {
        {"empty", 0, {0xFF, 0xFE, 0xFF, 0x00}},
        {"short", 3, {0xFF, 0xFE, 0xFF, 0x03}},
        {"254 units", 254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {"255 units", 255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {"300 units", 300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
        {"0xFFFD units", 0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {"0xFFFE units", 0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {"0x10000 units", 0x10000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CString s;
        for (int k = 0; k < r.length; ++k)
            s += static_cast<char16_t>(u'a' + k % 26 + (k % 7 == 0 ? 0x100 : 0));
        const Bytes got = Store([&](CArchive& ar) { ar << s; }, 128);
        EXPECT_EQ(got, Cat({r.prefix, Utf16(s)}));
        Loader in(got);
        CString back;
        in.ar >> back;
        EXPECT_EQ(back, s);
    }
}

TEST(ArchiveTest, EightBitStringsAreWidened)
{
    Bytes longText(300, 'x');
    longText[0] = 0xE9;
    Loader in(Cat({{0x04}, Ascii("caf\xe9"), {0x05}, Ascii("\xc3\xa9t\xc3\xa9"),
                   {0xFF, 0x2C, 0x01}, longText}));
    CString a, b, c;
    in.ar >> a >> b >> c;
    EXPECT_EQ(a, u"caf\u00E9"); // a lone 0xE9 is Windows-1252
    EXPECT_EQ(b, u"\u00E9t\u00E9"); // valid UTF-8 reads as UTF-8
    EXPECT_EQ(c.GetLength(), 300);
    EXPECT_EQ(c[0], u'\u00E9');
}

TEST(ArchiveTest, CountsEscapeAt0xFFFF)
{
    const Bytes got = Store([](CArchive& ar) {
        ar.WriteCount(5);
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(70000);
    });
    EXPECT_EQ(got, (Bytes{0x05, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                          0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    Loader in(got);
    EXPECT_EQ(in.ar.ReadCount(), 5u);
    EXPECT_EQ(in.ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ar.ReadCount(), 0xFFFFu);
    EXPECT_EQ(in.ar.ReadCount(), 70000u);
}

// Two classes, one object referenced twice, then a second object of a class
// already met.
TEST(ArchiveTest, ObjectGraphWithSharedObject)
{
    CLeaf shared;
    shared.m_name = u"L";
    shared.m_value = 7;
    CHolder holder;
    holder.m_name = u"H";
    holder.m_first = &shared;
    holder.m_second = &shared;
    CLeaf other;
    other.m_value = 9;
    const Bytes got = Store([&](CArchive& ar) { ar << &holder << &other << &shared << static_cast<CObject*>(nullptr); });
    const Bytes want = Cat({
        {0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}, Ascii("CHolder"), // class 1; the holder is object 2
        {0xFF, 0xFE, 0xFF, 0x01, 'H', 0x00},                    // its name
        {0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00}, Ascii("CLeaf"),   // class 3; the leaf is object 4
        {0xFF, 0xFE, 0xFF, 0x01, 'L', 0x00, 0x07, 0x00, 0x00, 0x00},
        {0x04, 0x00},                                           // second reference: object 4
        {0x03, 0x80},                                           // known class 3; object 5
        {0xFF, 0xFE, 0xFF, 0x00, 0x09, 0x00, 0x00, 0x00},
        {0x04, 0x00},                                           // back-reference at top level
        {0x00, 0x00},                                           // no object
    });
    EXPECT_EQ(got, want);

    Loader in(got);
    CHolder* h = nullptr;
    CLeaf* o = nullptr;
    CTestShape* again = nullptr;
    CObject* none = &shared;
    in.ar >> h >> o >> again >> none;
    std::unique_ptr<CHolder> ownH(h);
    std::unique_ptr<CLeaf> ownO(o);
    ASSERT_TRUE(h && o);
    EXPECT_EQ(h->m_name, u"H");
    ASSERT_NE(h->m_first, nullptr);
    EXPECT_EQ(h->m_first, h->m_second); // one object at both places
    EXPECT_EQ(static_cast<CLeaf*>(h->m_first)->m_value, 7);
    EXPECT_EQ(again, h->m_first);
    EXPECT_EQ(o->m_value, 9);
    EXPECT_EQ(none, nullptr);
}

TEST(ArchiveTest, BadTagsAndClassesRaiseTheArchiveException)
{
    const Bytes unknown = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00}, Ascii("CUnknown")});
    const Bytes leaf = Cat({{0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00}, Ascii("CLeaf"),
                            {0xFF, 0xFE, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00}});
    struct Row {
        const char* name;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    const auto readAny = [](CArchive& ar) { delete ar.ReadObject(nullptr); };
    const auto readHolder = [](CArchive& ar) {
        CHolder* h = nullptr;
        ar >> h;
        delete h;
    };
    const Row rows[] = {
        {"unregistered class", unknown, readAny, CArchiveException::badClass},
        {"class not serializable", Cat({{0xFF, 0xFF, 0x00, 0x00, 0x0C, 0x00}, Ascii("CAbstractish")}),
         readAny, CArchiveException::badClass},
        {"wrong class in typed read", leaf, readHolder, CArchiveException::badClass},
        {"wrong class via back-reference", Cat({leaf, {0x02, 0x00}}),
         [](CArchive& ar) {
             std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
             CHolder* h = nullptr;
             ar >> h;
         },
         CArchiveException::badClass},
        {"back-reference to nothing", {0x05, 0x00}, readAny, CArchiveException::badIndex},
        {"back-reference to a class", Cat({leaf, {0x01, 0x00}}),
         [](CArchive& ar) {
             std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
             ar.ReadObject(nullptr);
         },
         CArchiveException::badIndex},
        {"unknown class index", {0x09, 0x80}, readAny, CArchiveException::badIndex},
        {"schema mismatch", Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CSchemaTwo")}),
         readAny, CArchiveException::badSchema},
        {"name too long", {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F}, readAny, CArchiveException::badClass},
        {"truncated name", Cat({{0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00}, Ascii("CLe")}), readAny,
         CArchiveException::endOfFile},
        {"truncated record", Cat({{0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00}, Ascii("CLeaf"), {0xFF, 0xFE}}),
         readAny, CArchiveException::endOfFile},
        {"string longer than the file", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         [](CArchive& ar) {
             CString s;
             ar >> s;
         },
         CArchiveException::endOfFile},
        {"8-bit string longer than the file", {0xFF, 0x00, 0x10},
         [](CArchive& ar) {
             CString s;
             ar >> s;
         },
         CArchiveException::endOfFile},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Loader in(r.bytes);
        EXPECT_EQ(CauseOf([&] { r.read(in.ar); }), r.cause);
    }
}

TEST(ArchiveTest, DirectionIsEnforced)
{
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    int v = 0;
    EXPECT_EQ(CauseOf([&] { storing >> v; }), CArchiveException::writeOnly);
    Loader in(Bytes{1, 2, 3, 4});
    EXPECT_EQ(CauseOf([&] { in.ar << 1; }), CArchiveException::readOnly);
    EXPECT_TRUE(storing.IsStoring());
    EXPECT_TRUE(in.ar.IsLoading());
}

TEST(ArchiveTest, VersionableSchemaReportsTheStoredOne)
{
    Loader in(Cat({{0xFF, 0xFF, 0x05, 0x00, 0x0A, 0x00}, Ascii("CAnySchema")}));
    std::unique_ptr<CObject> obj(in.ar.ReadObject(RUNTIME_CLASS(CAnySchema)));
    ASSERT_TRUE(obj);
    EXPECT_EQ(static_cast<CAnySchema*>(obj.get())->m_seenSchema, 5u);
    EXPECT_EQ(in.ar.GetObjectSchema(), static_cast<UINT>(-1));
}

TEST(ArchiveTest, LargeIndicesUseTheEscape)
{
    // Map 0x7FFE objects so the next class and object indices pass 0x7FFF.
    std::vector<CLeaf> filler(0x7FFE);
    CLeaf a;
    CLeaf b;
    const Bytes got = Store([&](CArchive& ar) {
        for (const CLeaf& f : filler)
            ar.MapObject(&f);
        ar << &a << &b << &a;
    });
    const Bytes want = Cat({
        {0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00}, Ascii("CLeaf"), // class 0x7FFF
        {0xFF, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},    // a is 0x8000
        {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80},                // class 0x7FFF, long form
        {0xFF, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},    // b is 0x8001
        {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00},                // back to a, long form
    });
    EXPECT_EQ(got, want);

    Loader in(got);
    for (const CLeaf& f : filler)
        in.ar.MapObject(&f);
    CLeaf* ra = nullptr;
    CLeaf* rb = nullptr;
    CLeaf* rc = nullptr;
    in.ar >> ra >> rb >> rc;
    std::unique_ptr<CLeaf> ownA(ra), ownB(rb);
    EXPECT_TRUE(ra && rb && ra != rb);
    EXPECT_EQ(rc, ra);
}

TEST(ArchiveTest, NestingDepthIsBounded)
{
    CChain head;
    CChain* tail = &head;
    for (int k = 0; k < CArchive::kMaxObjectDepth + 10; ++k)
        tail = tail->m_next = new CChain;
    const Bytes got = Store([&](CArchive& ar) { ar << &head; });
    Loader in(got);
    EXPECT_EQ(CauseOf([&] {
                  CChain* c = nullptr;
                  in.ar >> c;
              }),
              CArchiveException::genericException);
}

TEST(ArchiveTest, GetFileLinesUpWithTheArchive)
{
    Loader in(Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    int v = 0;
    in.ar >> v;
    CFile* f = in.ar.GetFile();
    EXPECT_EQ(f->GetPosition(), 4u);
    int raw = 0;
    f->Read(&raw, 4);
    EXPECT_EQ(raw, 2);
    in.ar >> v;
    EXPECT_EQ(v, 3);

    CMemFile out;
    CArchive ar(&out, CArchive::store);
    ar << 5;
    EXPECT_EQ(ar.GetFile()->GetLength(), 4u);
}

TEST(ArchiveTest, RawBlocksAndBufferBoundaries)
{
    Bytes block(1000);
    for (std::size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<BYTE>(k * 7);
    const Bytes got = Store(
        [&](CArchive& ar) {
            ar << 1;
            ar.Write(block.data(), 100);
            ar.Write(block.data(), static_cast<UINT>(block.size()));
            ar << 2;
        },
        128);
    ASSERT_EQ(got.size(), 4u + 100 + 1000 + 4);
    Loader in(got);
    int a = 0, b = 0;
    Bytes back(1100);
    in.ar >> a;
    EXPECT_EQ(in.ar.Read(back.data(), 1100), 1100u);
    in.ar >> b;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin() + 100));
    EXPECT_EQ(in.ar.Read(back.data(), 10), 0u); // short read at the end
    EXPECT_EQ(CauseOf([&] { in.ar.ReadExact(back.data(), 1); }), CArchiveException::endOfFile);
}

// A node that refers to others without owning them and keeps every live
// instance in a set, so a test can free whatever a damaged archive left.
class CTrackedNode : public CObject {
    DECLARE_SERIAL(CTrackedNode)
public:
    CTrackedNode() { Live().insert(this); }
    ~CTrackedNode() override { Live().erase(this); }
    static std::set<CTrackedNode*>& Live()
    {
        static std::set<CTrackedNode*> live;
        return live;
    }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_name << m_value << m_a << m_b;
        else
            ar >> m_name >> m_value >> m_a >> m_b;
        m_values.Serialize(ar);
        m_tags.Serialize(ar);
        m_children.Serialize(ar);
    }

    CString m_name;
    int m_value = 0;
    CObject* m_a = nullptr;
    CTrackedNode* m_b = nullptr;
    CDWordArray m_values;
    CMapStringToString m_tags;
    CObList m_children;
};
IMPLEMENT_SERIAL(CTrackedNode, CObject, 0)

// Damaged copies of a real archive (bytes changed, cut short) must fail with
// the library's exceptions only: no crash, no other exception, no leak.
TEST(ArchiveTest, DamagedArchivesFailCleanly)
{
    std::vector<std::unique_ptr<CTrackedNode>> nodes;
    for (int k = 0; k < 6; ++k) {
        nodes.push_back(std::make_unique<CTrackedNode>());
        CTrackedNode& n = *nodes.back();
        n.m_name.Format(u"node %d \u00E9", k);
        n.m_value = k * 1000;
        for (int v = 0; v < k; ++v)
            n.m_values.Add(static_cast<DWORD>(v * 77));
        n.m_tags[u"k" + CString(char16_t(u'a' + k))] = u"v";
    }
    for (int k = 0; k < 6; ++k) {
        nodes[k]->m_a = nodes[(k + 1) % 6].get();
        nodes[k]->m_b = nodes[(k + 3) % 6].get();
        nodes[k]->m_children.AddTail(nodes[(k + 2) % 6].get());
    }
    const Bytes good = Store([&](CArchive& ar) { ar << nodes[0].get(); });
    const std::size_t keep = CTrackedNode::Live().size();

    std::mt19937 rng(12345);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bad = good;
        if (round % 5 == 0) {
            bad.resize(rng() % bad.size());
        } else {
            for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n)
                bad[rng() % bad.size()] = static_cast<BYTE>(rng());
        }
        try {
            Loader in(bad);
            CTrackedNode* root = nullptr;
            in.ar >> root;
        } catch (CException& e) {
            ++failures;
            e.Delete();
        }
        // Free what was read, keeping the originals.
        std::vector<CTrackedNode*> extra;
        for (CTrackedNode* n : CTrackedNode::Live()) {
            bool original = false;
            for (const auto& o : nodes)
                original = original || o.get() == n;
            if (!original)
                extra.push_back(n);
        }
        for (CTrackedNode* n : extra)
            delete n;
        ASSERT_EQ(CTrackedNode::Live().size(), keep);
    }
    EXPECT_GT(failures, 100);
}

} // namespace
