#include "menuimage/vcl/WholeFile.h"

#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A save through a symbolic link replaces the file it names, which keeps its permission
// bits; the link stays a link.
TEST(WholeFileTest, ALinkIsFollowedAndTheModeKept) {
  const QString dir = TempDir();
  const QString real = dir + QStringLiteral("/real.tmbrn");
  const QString link = dir + QStringLiteral("/link.tmbrn");
  ASSERT_TRUE(vcl::WriteWholeFile(real, "old", nullptr));
  ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  const QFileDevice::Permissions mode = QFile::permissions(real);
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(vcl::WriteWholeFile(link, "new", nullptr));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(real), QByteArray("new"));
  EXPECT_EQ(QFile::permissions(real), mode);
}

// Failures before the data and at the rename say why and leave no new file.
TEST(WholeFileTest, AFailureSaysWhyAndLeavesNothing) {
  const QString dir = TempDir();
  const struct {
    const char* name;
    QString path;
    QString reason;
  } rows[] = {
      {"no such folder", dir + QStringLiteral("/gone/a.jpg"), QStringLiteral("No such file or directory")},
      {"a folder in the way", dir + QStringLiteral("/taken"), QStringLiteral("Is a directory")},
  };
  ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("taken/inside")));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QString reason;
    EXPECT_FALSE(vcl::WriteWholeFile(row.path, "bytes", &reason));
    EXPECT_EQ(reason, row.reason);
  }
  EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("taken")});
}
