/*
 * Checks that the settings store, a text file with key lines in brackets and name=value lines
 * below them, gives back what was written whatever characters it holds. The tests share one key
 * and one file, so each of them first removes or overwrites that file.
 */
#include "menuimage/vcl/TRegistry.h"

#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {
const QString kKey = QStringLiteral("Software\\Wendholt\\Store Test");
}  // namespace

TEST(TRegistryTest, ValuesKeepLineBreaksAndNamesIgnoreCase) {
  QFile::remove(vcl::TRegistry::StorePath(QStringLiteral("Wendholt")));
  {
    // The block destroys this store before another one is opened, so the second reads separately
    // from the first.
    vcl::TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kKey, false)) << "a missing key is not made without create";
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("CustomColors"), QStringLiteral("ColorA=808000\r\nColorB=FFFFFF"));
    // Holds a real backslash followed by n, and an equals sign. It must not come back as a line
    // break or be cut at the sign.
    reg.WriteString(QStringLiteral("Path"), QStringLiteral("C:\\x\\n=y"));
    ASSERT_TRUE(reg.CloseKey());
  }
  vcl::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("software\\WENDHOLT\\store test"), false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("customcolors")), QStringLiteral("ColorA=808000\r\nColorB=FFFFFF"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("PATH")), QStringLiteral("C:\\x\\n=y"));
  EXPECT_FALSE(reg.ValueExists(QStringLiteral("Missing")));
  EXPECT_TRUE(reg.ReadString(QStringLiteral("Missing")).isEmpty());
}

TEST(TRegistryTest, BadPathsAndBadFilesAreHarmless) {
  vcl::TRegistry reg;
  // Refused even with create set: a path without the root, another root, a step upwards, a slash,
  // and a bracket that would end the key line early.
  for (const char* path : {"Wendholt", "Hardware\\Wendholt\\x", "Software\\..\\x", "Software\\a/b\\c", "Software\\]x"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(reg.OpenKey(QString::fromLatin1(path), true));
  }
  QFile file(vcl::TRegistry::StorePath(QStringLiteral("Wendholt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The good value sits among lines with no equals sign, no name, no closing bracket or bytes that
  // are not UTF-8; those must not cost the value.
  file.write("garbage\n=no name\n[Software\\Wendholt\\Store Test]\nA=1\n[unclosed\nB\n\xff\xfe\n");
  file.close();
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("A")), QStringLiteral("1"));
}

// A value whose name starts with '[' and whose text ends with ']' must not come
// back from a rewrite of the file as a key line (the value would be lost).
TEST(TRegistryTest, ANameStartingWithABracketSurvivesRewrites) {
  {
    QFile file(vcl::TRegistry::StorePath(QStringLiteral("Wendholt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Software\\Wendholt\\Store Test]\n\\[Old]=kept]\n");
  }
  // The first pass reads the handwritten line, the second what the store itself wrote. Writing
  // Other gives the store a change to save each time.
  for (int rewrite = 0; rewrite < 2; ++rewrite) {
    vcl::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("[Old]")), QStringLiteral("kept]")) << rewrite;
    reg.WriteString(QStringLiteral("Other"), QString::number(rewrite));
    ASSERT_TRUE(reg.CloseKey());
  }
  vcl::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("[Old]")), QStringLiteral("kept]"));
}
