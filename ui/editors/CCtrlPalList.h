#pragma once
// The palette lists: icon views of the definition files in one of the
// program's template folders, one row per definition with its thumbnail.
// A row's item data is the loaded definition object, which a drag from the
// list carries to the editors.
//
//   CCtrlPalShapeList     "\shapes\"    *.zip *.dsh *.psd   CWidget, owned
//   CCtrlPalButtonList    "\buttons\"   *.zip *.dbu         CStyleButton, owned
//   CCtrlPalTemplateList  "\templates\" *.zip *.dmn *.dms   CStyleMenu, shared
//
// Thumbnails have the "ThumbSize" setting's size (96 x 96 by default, each
// side held to 16..256). The template lists of the program share one
// thumbnail cache (styles and images by asset token), which lives from the
// first template list to the last.
//
// A list fills itself whenever it comes on the screen (shown itself, or a
// window around it shown: a tab page, a pane), the first time and whenever
// the program folder it lists has changed since (a definition added, taken
// away or written again); LookAgain does so for a list on the screen. A list
// told FillWhenPainted waits for its paint on the screen and loads its rows
// right after it, so that loading the definitions never holds up the window
// that shows it.

#include "assets/core/CAssetToken.h"
#include "platform/win/WinResources.h"
#include "ui/controls/CCtrlReportList.h"

#include <vector>

class PLBmp;
class QImage;

class CCtrlPalList : public CCtrlReportList {
public:
    static constexpr int kMinThumb = 16;
    static constexpr int kMaxThumb = 256;

    CCtrlPalList(LPCTSTR alias, std::vector<CString> masks);
    ~CCtrlPalList() override;

    /// An icon-view list (style plus LVS_SINGLESEL, LVS_AUTOARRANGE,
    /// LVS_ALIGNLEFT) captioned caption, showing the list's image list.
    virtual BOOL Create(LPCTSTR caption, CWnd* parent, const RECT& rect, DWORD style, UINT id);
    /// Adds the row of the token at row; 1 when a row was added, else 0.
    virtual int AddItem(const CAssetToken& token, int row);
    /// Lets go of the row's object.
    virtual void ReleaseItem(int row);

    /// Releases every row, deletes the rows and empties the list's own images.
    void Clear();
    /// Lists the definition files of folder (a path ending with '/') in
    /// ascending name order across the masks; each file's asset tokens,
    /// registered under the alias plus subPath, are offered to AddItem.
    /// Answers the number of rows added.
    int Fill(const CString& folder, const CString& subPath, bool append);

    const std::vector<CString>& GetMasks() const { return m_masks; }
    const CString& GetAlias() const { return m_alias; }
    int GetThumbWidth() const { return m_thumbWidth; }
    int GetThumbHeight() const { return m_thumbHeight; }
    /// The images the list shows.
    virtual CImageList* GetThumbnails() { return &m_images; }

    /// The picture centred in an image of the list's thumbnail size (scaled
    /// down when larger), transparent around it.
    QImage ThumbnailImage(const PLBmp& picture) const;

    /// Fills on a show only once that show has painted (before Create).
    void FillWhenPainted() { m_fillWhenPainted = true; }
    /// Fills again now when the list, filled before and on the screen,
    /// lists a folder whose definitions changed since (a new project); a
    /// list off the screen does so when it shows.
    void LookAgain();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    /// The CGlobal folder kind the list fills itself from when shown.
    virtual int FillFolderKind() const = 0;
    /// The extra list styles of the kind (LVS_SHAREIMAGELISTS for shared images).
    virtual DWORD ExtraStyle() const { return 0; }

    std::vector<CString> m_masks;
    CString m_alias;
    CImageList m_images;
    int m_thumbWidth = 96;
    int m_thumbHeight = 96;

private:
    /// What the list's files in the folder are now, to compare with the last fill's.
    CString FolderStamp(const CString& folder) const;
    /// Fills from the list's folder unless it was filled from it as it is now.
    void FillWhenChanged();

    bool m_filled = false;
    CString m_filledStamp;

    bool m_fillWhenPainted = false;
    // Shown, to be filled once it has painted.
    bool m_fillAfterPaint = false;
};

class CCtrlPalShapeList : public CCtrlPalList {
public:
    CCtrlPalShapeList();
    ~CCtrlPalShapeList() override;
    int AddItem(const CAssetToken& token, int row) override;
    void ReleaseItem(int row) override;

protected:
    int FillFolderKind() const override;
};

class CCtrlPalButtonList : public CCtrlPalList {
public:
    CCtrlPalButtonList();
    ~CCtrlPalButtonList() override;
    int AddItem(const CAssetToken& token, int row) override;
    void ReleaseItem(int row) override;

protected:
    int FillFolderKind() const override;
};

class CCtrlPalTemplateList : public CCtrlPalList {
public:
    // Flags: which template kinds the list shows.
    static constexpr int FLAG_MENUS = 1;   // *.zip, *.dmn
    static constexpr int FLAG_SCENES = 2;  // *.dms

    explicit CCtrlPalTemplateList(int flags);
    ~CCtrlPalTemplateList() override;

    int AddItem(const CAssetToken& token, int row) override;
    void ReleaseItem(int row) override;
    CImageList* GetThumbnails() override;

    /// The shared cache while a template list exists: its styles and images.
    static int SharedStyleCount();
    static int SharedImageCount();

protected:
    int FillFolderKind() const override;
    DWORD ExtraStyle() const override;
};
