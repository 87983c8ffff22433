// fav.cfg: the bytes of counts and lengths, damaged files, the write through
// a temporary file, and an independent reader and writer (python's struct).

#include "ui/editors/FavouritesFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is handed over as a null-terminated string, so a unit of 0 would give an empty text
// whatever the count.
CString Repeat(char16_t unit, int count)
{
    return CString(std::u16string(std::size_t(count), unit).c_str());
}

// The length counts UTF-16 units, so a character beyond the basic plane counts twice; the lengths
// compared in the tests are such units.
CString Wide(const QString& s)
{
    return CString(s.toStdU16String().c_str());
}

// A decoder and encoder written from the file's description alone.
constexpr const char* kPython = R"PY(
import struct, sys

def read_count(b, o):
    (n,) = struct.unpack_from('<H', b, o); o += 2
    if n == 0xFFFF:
        (n,) = struct.unpack_from('<I', b, o); o += 4
    return n, o

def read_text(b, o):
    assert b[o] == 0xFF and struct.unpack_from('<H', b, o + 1)[0] == 0xFFFE
    o += 3
    n = b[o]; o += 1
    if n == 0xFF:
        (n,) = struct.unpack_from('<H', b, o); o += 2
        if n == 0xFFFF:
            (n,) = struct.unpack_from('<I', b, o); o += 4
    text = b[o:o + 2 * n].decode('utf-16-le'); o += 2 * n
    return text, o

def write_text(t):
    units = t.encode('utf-16-le')
    n = len(units) // 2
    out = b'\xff' + struct.pack('<H', 0xFFFE)
    if n < 255:
        out += bytes([n])
    elif n < 0xFFFE:
        out += b'\xff' + struct.pack('<H', n)
    else:
        out += b'\xff' + struct.pack('<H', 0xFFFF) + struct.pack('<I', n)
    return out + units

if sys.argv[1] == 'read':
    b = open(sys.argv[2], 'rb').read()
    n, o = read_count(b, 0)
    texts = []
    for _ in range(n):
        t, o = read_text(b, o)
        texts.append(t)
    assert o == len(b), 'trailing bytes'
    sys.stdout.buffer.write('\n'.join(texts).encode('utf-8'))
else:
    texts = ['/home/user/Pictures', '', '/media/\u00e9t\u00e9/\U0001F600', '/x' * 200, '/long/' + 'y' * 70000]
    body = b''.join(write_text(t) for t in texts)
    open(sys.argv[2], 'wb').write(struct.pack('<H', len(texts)) + body)
)PY";

// Writes ok on each path, so a caller may pass an uninitialised flag, and waits at most 30
// seconds. A failure is added with python's error output and the function still returns, so
// callers assert ok before they use the text.
QString RunPython(const QStringList& arguments, bool* ok)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(kPython)} + arguments);
    *ok = python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    if (!*ok)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

TEST(FavouritesFileTest, CountsAndLengthsTakeTheirWideForms)
{
    std::vector<CString> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(CString(u"/f") + Wide(QString::number(i)));
    // The count comes first, 16 bits, low byte first: 300 is 0x012C, stored as 2C 01. A count kept
    // in a single byte would lose the 01.
    const std::vector<BYTE> bytes = StoreFavourites(many);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0x2C);
    EXPECT_EQ(bytes[1], 0x01);

    // Of the 8 leading bytes, 01 00 is the count and FF FE FF the mark before a text. 300 units do
    // not fit below 0xFF, so an FF follows and then the length in 16 bits, 2C 01. The units take 2
    // bytes each, 600 in all.
    const std::vector<BYTE> longPath = StoreFavourites({Repeat(u'p', 300)});
    const std::vector<BYTE> head(longPath.begin(), longPath.begin() + 8);
    EXPECT_EQ(head, (std::vector<BYTE>{0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
    EXPECT_EQ(longPath.size(), 8u + 600u);

    // Empty texts are neither written nor read back.
    const std::vector<BYTE> skipped = StoreFavourites({CString(), CString(u"/a"), CString()});
    // Three texts go in but the stored count is 1, so the count must be taken after the empty ones
    // are dropped; otherwise a reader would look for two more texts.
    EXPECT_EQ(skipped, (std::vector<BYTE>{0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x02, u'/', 0, u'a', 0}));
}

TEST(FavouritesFileTest, DamagedBytesKeepTheTextsBeforeTheDamage)
{
    const std::vector<CString> paths = {CString(u"/one"), CString(u"/two"), CString(u"/three")};
    const std::vector<BYTE> good = StoreFavourites(paths);
    std::vector<CString> read;
    ASSERT_TRUE(LoadFavourites(good.data(), good.size(), read));
    EXPECT_EQ(read, paths);

    struct Row {
        const char* name;
        std::vector<BYTE> bytes;
        std::vector<CString> kept;
    };
    // Three bytes are one and a half units of the last text. It is dropped whole, not returned
    // shortened.
    const std::vector<BYTE> cut(good.begin(), good.end() - 3);
    // Turns the count into its wide form: the 16 bits become 0xFFFF and 0x7FFFFFFF follows in 32
    // bits. The three texts behind it stay intact, so all three are kept although the load fails.
    std::vector<BYTE> hugeCount = good;
    hugeCount[0] = 0xFF;
    hugeCount[1] = 0xFF;
    hugeCount.insert(hugeCount.begin() + 2, {0xFF, 0xFF, 0xFF, 0x7F});
    // The second text claims 0x7FFFFFFF units (0xFF, 0xFFFF, then 32 bits).
    const std::vector<BYTE> hugeLength = {0x02, 0x00, 0xFF, 0xFE, 0xFF, 0x01, u'/', 0, 0xFF, 0xFE, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, u'x', 0};
    const Row rows[] = {
        {"cut in the last text", cut, {paths[0], paths[1]}},
        {"count beyond the texts", hugeCount, paths},
        {"length beyond the data", hugeLength, {CString(u"/")}},
        {"one byte", {0x05}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CString> partial;
        // The result tells of the damage while the list still carries what was read, so a caller
        // has to look at both.
        EXPECT_FALSE(LoadFavourites(row.bytes.data(), row.bytes.size(), partial));
        EXPECT_EQ(partial, row.kept);
    }
    std::vector<CString> none;
    EXPECT_FALSE(ReadFavouritesFile(u"/no/such/fav.cfg", none));
    EXPECT_TRUE(none.empty());
}

TEST(FavouritesFileTest, WritesThroughATemporaryFileAndAnIndependentReaderAgrees)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/fav.cfg";
    // An older, longer file: nothing of it may remain after the new list.
    {
        // The inner block closes this file before the new list is written. The new list takes 652
        // bytes: 2 for the count, then 38, 606 and 6 for the texts. Left-over bytes of the 5000
        // would therefore show in the size.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'z'));
    }
    const std::vector<CString> paths = {CString(u"/home/user/Vid\u00e9os"), Repeat(u'q', 300), CString(u"/")};
    ASSERT_TRUE(WriteFavouritesFile(Wide(file), paths));
    EXPECT_EQ(QFile(file).size(), qint64(StoreFavourites(paths).size()));
    // The temporary file must be gone once the write succeeds, leaving the one name in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"fav.cfg"});

    bool ok = false;
    // The script joins the texts with line feeds and fails on bytes left after the last one, so
    // this checks the end of the file as well as its texts.
    const QString decoded = RunPython({"read", file}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(decoded, QString::fromStdU16String(std::u16string(paths[0].View())) + "\n" + QString(300, 'q') + "\n/");

    const QString theirs = dir.path() + "/theirs.cfg";
    RunPython({"write", theirs}, &ok);
    ASSERT_TRUE(ok);
    std::vector<CString> read;
    ASSERT_TRUE(ReadFavouritesFile(Wide(theirs), read));
    ASSERT_EQ(read.size(), 4u);  // the empty text is passed over
    EXPECT_EQ(read[0], CString(u"/home/user/Pictures"));
    EXPECT_EQ(read[1], Wide(QString::fromUtf8("/media/\xc3\xa9t\xc3\xa9/\xf0\x9f\x98\x80")));
    // The lengths reach the longer forms: 400 units need the 16-bit length, and 70006 exceed
    // 0xFFFE and need the 32-bit one.
    EXPECT_EQ(read[2].GetLength(), 400);
    EXPECT_EQ(read[3].GetLength(), 6 + 70000);

    // A folder that cannot take the temporary file leaves the old list.
    EXPECT_FALSE(WriteFavouritesFile(Wide(dir.path() + "/missing/fav.cfg"), paths));
}

}  // namespace
