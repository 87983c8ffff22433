/*
 * Runs bar-separated dialog filter strings through FilterToNameFilters and compares the lists that
 * come back: the patterns replace a matching bracketed pattern in the description or are appended
 * in brackets, and text without a bar yields an empty list.
 */
#include "menuimage/vcl/VclDialogs.h"

#include <gtest/gtest.h>

TEST(VclDialogsTest, FiltersBecomeNameFiltersThatMatchEveryFileForAllFiles) {
  struct Row {
    const char* filter;
    QStringList expected;
  } rows[] = {
      {"Tamber Lin files (*.tmbrn)|*.tmbrn|All files (*.*)|*.*",
       {"Tamber Lin files (*.tmbrn)", "All files (*)"}},
      {"Movie files (mpg, avi)|*.mpg;*.mpeg;*.avi",
       {"Movie files (mpg, avi) (*.mpg *.mpeg *.avi)"}},
      {"JPG image (*.jpg)|*.jpg", {"JPG image (*.jpg)"}},
      {"Odd|*.*;*.txt", {"Odd (* *.txt)"}},
      {"No patterns", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(vcl::FilterToNameFilters(QString::fromLatin1(row.filter)), row.expected);
  }
}
