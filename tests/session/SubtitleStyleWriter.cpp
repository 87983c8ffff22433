// Sets Preferences' subtitle text style in the user's settings store, as
// Preferences' OK writes it: the fixture of the sessions whose subtitles are
// read in a style a user chose there (an outline, a size).
// Usage: subtitle_style_writer <style>, e.g. "Arial,28,544,0,2,16777215,"

#include "core/state/CGlobal.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication app(argc, argv);
    const CString style = CString::FromUtf8(argv[1]);
    CGlobal::Instance().SetSetting(CGlobal::SETTING_SUBPTXTSTYLE, style);
    if (CGlobal::Instance().GetSetting(CGlobal::SETTING_SUBPTXTSTYLE) != style) {
        std::fprintf(stderr, "the style was not stored\n");
        return 1;
    }
    return 0;
}
