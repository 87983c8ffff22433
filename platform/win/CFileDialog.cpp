/*
 * Runs the file, folder and page setup dialogs, either through Qt or, in test mode, from the
 * answers loaded into CModalResponder. Each of the three entry points holds a CModalLoop for its
 * whole run. The file and folder dialogs also record what the user would see before an answer is
 * sought, so both modes leave the same trace. CFileDialog::DoModal works in rounds: it gets paths,
 * applies the default extension and the flags, stores the result in m_paths and lets OnFileNameOK
 * accept or refuse it. The folder dialog gets its starting folder from a per-thread variable that
 * the caller's callback fills.
 */
#include "platform/win/CFileDialog.h"

#include "platform/mfc/CStringQt.h"
#include "platform/win/CDialog.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinHost.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>

namespace {

// The widget a common dialog opened for `parent` is kept above: the
// window it belongs to (the innermost open dialog, else `parent` or the main
// window). Without one the dialog would belong to no window of ours.
QWidget* OwnerWidget(CWnd* parent)
{
    WinHost* host = WinHost::FromWnd(CDialog::OwnerFor(parent));
    return host ? host->Widget() : nullptr;
}

// Qt separates filters with ";;". RunQtDialog splits the text at the same mark, so positions in
// its list match m_filters.
QString QtFilter(const std::vector<std::pair<CString, CString>>& filters)
{
    QStringList parts;
    for (const auto& [name, patterns] : filters)
        parts << ToQString(FileDialogFilterText(name, patterns));
    return parts.join(QStringLiteral(";;"));
}

// Carries the starting folder from SetBrowseSelection back to SHBrowseForFolder, whose callback
// has no other way to hand it over. Each thread has its own.
thread_local CString t_browseStart;

}  // namespace

CString FileDialogFilterText(const CString& name, const CString& patterns)
{
    // The dialog reads the patterns from the parentheses that end the text.
    const QString list = ToQString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
    QString text = ToQString(name).trimmed();
    // Names that show their patterns already ("Projects (*.tqp)") keep them
    // once: the same list in the closing parentheses is not added again.
    if (text.endsWith(QLatin1Char(')'))) {
        // For "Projects (*.tqp)" with "*.tqp", open is 9 and the 5 characters after it are
        // "*.tqp". The lists match, so the text is cut to "Projects" and the patterns come back
        // once at the end. Parentheses holding anything else, as in "Data (old)", stay part of the
        // name.
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        const QString shown = text.mid(open + 1, text.size() - open - 2).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        if (open >= 0 && shown.split(QLatin1Char(' ')) == list.split(QLatin1Char(' ')))
            text = text.left(open).trimmed();
    }
    return FromQString(text + QStringLiteral(" (") + list + QStringLiteral(")"));
}

CFileDialog::CFileDialog(BOOL openDialog, LPCTSTR defaultExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : m_bOpenFileDialog(openDialog), m_defaultExt(defaultExt ? defaultExt : u""), m_fileName(fileName ? fileName : u"")
{
    m_pParentWnd = parent;
    m_ofn.Flags = flags;
    if (filter) {
        // "Name|*.a;*.b||" splits into the name, its patterns and two empty parts. The empty name
        // at index 2 ends the list.
        const QStringList parts = QString::fromUtf16(filter).split(QLatin1Char('|'));
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isEmpty())
                break;
            m_filters.emplace_back(FromQString(parts[i]), FromQString(parts[i + 1]));
        }
    }
}

// Any existing suffix counts, not just the default one: with "tqp", "report" becomes "report.tqp"
// but "report.txt" stays as it is.
CString CFileDialog::WithDefaultExtension(const CString& path) const
{
    if (m_defaultExt.IsEmpty() || !QFileInfo(ToQString(path)).suffix().isEmpty())
        return path;
    return path + u"." + m_defaultExt;
}

INT_PTR CFileDialog::DoModal()
{
    // The name's checks (OnFileNameOK and the boxes it shows) belong to the loop too.
    const CModalLoop loop;
    CModalResponder& responder = CModalResponder::Get();
    // A name that OnFileNameOK refuses keeps the dialog open with the name it
    // left; in test mode that is the next loaded answer.
    for (;;) {
        // Cleared in each round, so a cancel after a refused name leaves no path behind for
        // GetPathName.
        m_paths.clear();
        CModalResponder::Seen seen;
        seen.text = m_fileName;
        seen.caption = m_ofn.lpstrTitle;
        seen.type = m_ofn.Flags;
        responder.Record(CModalResponder::Kind::File, seen);
        std::vector<CString> chosen;
        if (responder.IsTestMode()) {
            if (auto answer = responder.Take(CModalResponder::Kind::File, m_bOpenFileDialog ? "open dialog" : "save dialog")) {
                chosen = answer->paths;
                if (answer->filterIndex)
                    m_ofn.nFilterIndex = answer->filterIndex;
            }
        } else {
            chosen = RunQtDialog();
        }
        // Also the way out in test mode when no answer is left, which keeps a refusing
        // OnFileNameOK from looping for good.
        if (chosen.empty())
            return IDCANCEL;
        if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT))
            chosen.resize(1);
        for (CString& path : chosen) {
            if (!m_bOpenFileDialog)
                path = WithDefaultExtension(path);
            if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !QFileInfo::exists(ToQString(path)))
                return IDCANCEL;
        }
        // Stored before OnFileNameOK runs, because an override reads the choice through
        // GetPathName and may replace it through SetPathName.
        m_paths = chosen;
        if (!OnFileNameOK())
            return IDOK;
        // Reads the path back after the refusal, so the next round proposes the name as
        // OnFileNameOK left it.
        m_fileName = GetPathName();
    }
}

// Returns the chosen paths, or none on cancel. The type the user picked goes into
// m_ofn.nFilterIndex, where OnFileNameOK can read it.
std::vector<CString> CFileDialog::RunQtDialog()
{
    std::vector<CString> chosen;
    QFileDialog dialog(OwnerWidget(m_pParentWnd), ToQString(m_ofn.lpstrTitle));
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (m_bOpenFileDialog)
        dialog.setFileMode((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Qt asks before overwriting unless told not to, so the option is set when the flag is
    // missing.
    if (!m_bOpenFileDialog && !(m_ofn.Flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtFilter(m_filters).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    // nFilterIndex counts from 1 and the list from 0: index 2 selects filters[1]. Zero or a number
    // past the end leaves Qt's own choice.
    if (m_ofn.nFilterIndex >= 1 && int(m_ofn.nFilterIndex) <= filters.size())
        dialog.selectNameFilter(filters[int(m_ofn.nFilterIndex) - 1]);
    if (!m_fileName.IsEmpty())
        dialog.selectFile(ToQString(m_fileName));
    if (dialog.exec() != QDialog::Accepted)
        return chosen;
    const int index = int(filters.indexOf(dialog.selectedNameFilter()));
    if (index >= 0)
        m_ofn.nFilterIndex = DWORD(index + 1);
    for (const QString& path : dialog.selectedFiles())
        chosen.push_back(FromQString(path));
    return chosen;
}

void CFileDialog::SetPathName(const CString& path)
{
    if (m_paths.empty())
        m_paths.push_back(path);
    else
        m_paths.front() = path;
}

CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : m_paths.front();
}

CString CFileDialog::GetFileName() const
{
    return FromQString(QFileInfo(ToQString(GetPathName())).fileName());
}

// The part after the last dot, without the dot: "a.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const
{
    return FromQString(QFileInfo(ToQString(GetPathName())).suffix());
}

void SetBrowseSelection(const CString& folder)
{
    t_browseStart = folder;
}

// A null info is allowed: it means no owner, no title and no callback.
CString SHBrowseForFolder(BROWSEINFO* info)
{
    const CModalLoop loop;
    CModalResponder& responder = CModalResponder::Get();
    // Emptied before the callback runs, so a folder set for an earlier dialog is not used again
    // when this callback sets none.
    t_browseStart.Empty();
    if (info && info->lpfn)
        info->lpfn(info->hwndOwner, BFFM_INITIALIZED, 0, info->lParam);
    CModalResponder::Seen seen;
    seen.text = t_browseStart;
    seen.caption = info && info->lpszTitle ? info->lpszTitle : u"";
    responder.Record(CModalResponder::Kind::Folder, seen);
    CString folder;
    if (responder.IsTestMode()) {
        if (auto answer = responder.Take(CModalResponder::Kind::Folder, "folder dialog"))
            folder = answer->folder;
    } else {
        folder = FromQString(QFileDialog::getExistingDirectory(OwnerWidget(CWnd::FromHandle(info ? info->hwndOwner : nullptr)),
                                                               ToQString(seen.caption), ToQString(t_browseStart)));
    }
    if (!folder.IsEmpty() && info && info->lpfn) {
        // The callback gets a pointer into this local copy, so it must copy the path if it needs
        // it after returning.
        const std::u16string path(static_cast<LPCTSTR>(folder));
        info->lpfn(info->hwndOwner, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(path.c_str()), info->lParam);
    }
    return folder;
}

// Reports just the button. The printer is local, so settings made in the dialog end with this
// call.
INT_PTR CPageSetupDialog::DoModal()
{
    const CModalLoop loop;
    CModalResponder& responder = CModalResponder::Get();
    if (responder.IsTestMode()) {
        auto answer = responder.Take(CModalResponder::Kind::PageSetup, "page setup");
        return answer ? answer->button : IDCANCEL;
    }
    QPrinter printer;
    QPageSetupDialog dialog(&printer, OwnerWidget(m_pParent));
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
