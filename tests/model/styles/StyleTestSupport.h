/*
 * Gives style tests a fixture that writes their input files below the program folder and answers
 * message boxes without a user, plus helpers that compare two styles. The comparisons are layered
 * the way the classes are: a button is checked as a zone, a zone as a base style and a visual, and
 * a menu calls the helpers for its entries. RoundTrip produces the second style for such a
 * comparison by storing the first one and loading the bytes into a new object. The helpers report
 * through gtest expectations, so one call can list several differing fields.
 */
#pragma once
// Fixtures of the style tests: definition files, pictures and zips written
// into the program folder of a private home (so the folder aliases
// "\buttons\", "\templates\", ... name them), scripted answers of the
// application's message box, and field-by-field comparison of styles.

#include "tests/model/menus/CDvdMenuTestSupport.h"

#include "model/styles/AppMessageBoxHook.h"
#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "model/styles/CStyleText.h"

#include <string>
#include <vector>

namespace styletest {

class StyleTest : public menutest::MenuAssetTest {
protected:
    void TearDown() override
    {
        // The hook set by Answer holds a pointer to this fixture, so it is replaced by an empty
        // one before the fixture and its list of questions go away.
        SetAppMessageBoxHook({});
        MenuAssetTest::TearDown();
    }
    /// Writes text to the program folder's relative path ("buttons/a.dbu").
    void Write(const std::string& rel, const std::string& text) { assettest::WriteText(program + "/" + rel, text); }
    /// A small picture at the program folder's relative path.
    void Png(const std::string& rel, const std::string& spec = "-size 16x12 xc:red")
    {
        // A failed ASSERT leaves just this helper; the calling test runs on without its picture.
        ASSERT_TRUE(assettest::MakePicture(spec, "PNG32:" + program + "/" + rel)) << rel;
    }
    /// Answers every question with answer and records the questions asked.
    void Answer(int answer)
    {
        // Both captures matter: the answer is copied into the hook, while the questions go to the
        // fixture's own vector, in the order they are asked. A second call to Answer changes the
        // reply and keeps the questions recorded so far.
        SetAppMessageBoxHook([this, answer](const CString& text, UINT flags, UINT help) {
            asked.push_back({text, flags, help});
            return answer;
        });
    }
    struct Question {
        CString text;
        UINT flags;
        UINT help;
    };
    std::vector<Question> asked;
};

/// The alias token of a path such as "\buttons\round.dbu".
inline CAssetToken Alias(const char16_t* path)
{
    return CAssetToken(path);
}

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void ExpectSameVisual(const CMenuVisual& a, const CMenuVisual& b)
{
    EXPECT_TRUE(a.GetToken() == b.GetToken());
    EXPECT_EQ(a.GetScale(), b.GetScale());
    EXPECT_EQ(a.GetOffsetX(), b.GetOffsetX());
    EXPECT_EQ(a.GetOffsetY(), b.GetOffsetY());
    // Compares just whether a source is present, not which one, so two styles may hold different
    // source objects and still count as equal.
    EXPECT_EQ(a.GetSource() != nullptr, b.GetSource() != nullptr);
}

inline void ExpectSameBase(const CStyle& a, const CStyle& b)
{
    EXPECT_TRUE(a.GetDefinition() == b.GetDefinition());
    EXPECT_TRUE(a.GetName() == b.GetName()) << a.GetName().ToUtf8() << " / " << b.GetName().ToUtf8();
}

inline void ExpectSameText(const CStyleText& a, const CStyleText& b)
{
    ExpectSameBase(a, b);
    EXPECT_TRUE(a.GetText().IsEqual(b.GetText()));
}

inline void ExpectSameZone(const CStyleDropZone& a, const CStyleDropZone& b)
{
    ExpectSameBase(a, b);
    ExpectSameVisual(a.GetVisual(), b.GetVisual());
    EXPECT_TRUE(a.GetWidget().GetToken() == b.GetWidget().GetToken());
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
}

inline void ExpectSameButton(const CStyleButton& a, const CStyleButton& b)
{
    ExpectSameZone(a, b);
    ExpectSameText(a.GetTextStyle(), b.GetTextStyle());
    EXPECT_EQ(a.GetTextPlacement(), b.GetTextPlacement());
    EXPECT_EQ(a.GetIncludeHilite(), b.GetIncludeHilite());
    EXPECT_EQ(a.GetTextOffset().x, b.GetTextOffset().x);
    EXPECT_EQ(a.GetTextOffset().y, b.GetTextOffset().y);
}

template <class T>
void ExpectSameArray(const T* a, const T* b)
{
    // Two null arrays count as equal. If just one is null, the ASSERT returns here, before the
    // null pointer could be dereferenced below.
    ASSERT_EQ(a != nullptr, b != nullptr);
    if (a) {
        EXPECT_TRUE(*a == *b);
    }
}

inline void ExpectSameMenu(const CStyleMenu& a, const CStyleMenu& b)
{
    ExpectSameBase(a, b);
    EXPECT_EQ(a.GetDesignWidth(), b.GetDesignWidth());
    EXPECT_EQ(a.GetDesignHeight(), b.GetDesignHeight());
    ExpectSameArray(a.GetPalette(), b.GetPalette());
    ExpectSameArray(a.GetColorIndices(), b.GetColorIndices());
    ExpectSameArray(a.GetContrasts(), b.GetContrasts());
    ExpectSameVisual(a.GetBackground(), b.GetBackground());
    EXPECT_TRUE(a.GetAudio() == b.GetAudio());
    // Stops this function when the counts differ, because the loop indexes both lists with the
    // same i. The button and text lists are guarded the same way.
    ASSERT_EQ(a.GetZoneEntries().size(), b.GetZoneEntries().size());
    for (std::size_t i = 0; i < a.GetZoneEntries().size(); ++i) {
        ExpectSameZone(*a.GetZoneEntries()[i], *b.GetZoneEntries()[i]);
        EXPECT_TRUE(SameRect(a.GetZoneEntries()[i]->m_rect, b.GetZoneEntries()[i]->m_rect));
    }
    ASSERT_EQ(a.GetButtonEntries().size(), b.GetButtonEntries().size());
    for (std::size_t i = 0; i < a.GetButtonEntries().size(); ++i) {
        const StyleButtonEntry& x = *a.GetButtonEntries()[i];
        const StyleButtonEntry& y = *b.GetButtonEntries()[i];
        ExpectSameButton(x, y);
        EXPECT_TRUE(SameRect(x.m_rect, y.m_rect));
        EXPECT_EQ(x.m_nScheme, y.m_nScheme);
        EXPECT_EQ(x.m_nRole, y.m_nRole);
    }
    ASSERT_EQ(a.GetTextEntries().size(), b.GetTextEntries().size());
    for (std::size_t i = 0; i < a.GetTextEntries().size(); ++i) {
        ExpectSameText(*a.GetTextEntries()[i], *b.GetTextEntries()[i]);
        EXPECT_EQ(a.GetTextEntries()[i]->m_x, b.GetTextEntries()[i]->m_x);
        EXPECT_EQ(a.GetTextEntries()[i]->m_y, b.GetTextEntries()[i]->m_y);
    }
}

/// Stores a style and reads it back into a fresh one of its class.
template <class T>
std::unique_ptr<T> RoundTrip(T& style)
{
    // Serialize both stores and loads, depending on the archive, so it is not const and the style
    // comes in by plain reference. A field left out when storing shows up as a default value in
    // the returned object.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { style.Serialize(ar); });
    auto read = std::make_unique<T>();
    LoadBytes(bytes, [&](CArchive& ar) { read->Serialize(ar); });
    return read;
}

} // namespace styletest
