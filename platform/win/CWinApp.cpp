#include "platform/win/CWinApp.h"

#include "platform/msg/MsgActivity.h"

#include "platform/fileio/WholeFile.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/process/ProcessStart.h"
#include "platform/registry/CRegStore.h"
#include "platform/win/CFileDialog.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

CWinApp*& TheApp()
{
    static CWinApp* app = nullptr;
    return app;
}

// A command from a later start is one UTF-8 line of at most this many bytes.
constexpr qint64 kMaxShellCommandBytes = 65536;
constexpr int kMaxShellCommandUnits = 32768;

}  // namespace

CWinApp* AfxGetApp()
{
    return TheApp();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = TheApp();
    return app ? app->m_pMainWnd : nullptr;
}

// The document template.

CDocTemplate::CDocTemplate(UINT id, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(id), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

CDocTemplate::~CDocTemplate()
{
    if (CFrameWnd* frame = LiveFrame())
        frame->DestroyWindow();
    delete m_pOnlyDoc;
}

CFrameWnd* CDocTemplate::LiveFrame() const
{
    return m_hFrame && ::IsWindow(m_hFrame) ? m_pFrame : nullptr;
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text = CLangModule::Get().GetDocString(m_nIDResource, int(index));
    return !text.IsEmpty();
}

CDocument* CDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible)
{
    bool fresh = false;
    if (m_pOnlyDoc) {
        if (!m_pOnlyDoc->SaveModified())
            return nullptr;
    } else {
        CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
        m_pOnlyDoc = dynamic_cast<CDocument*>(object);
        if (!m_pOnlyDoc) {
            delete object;
            return nullptr;
        }
        m_pOnlyDoc->m_pDocTemplate = this;
        fresh = true;
    }
    if (!LiveFrame() && m_pFrameClass) {
        m_pFrame = nullptr;
        m_hFrame = nullptr;
        CObject* object = m_pFrameClass->CreateObject();
        auto* frame = dynamic_cast<CFrameWnd*>(object);
        if (!frame) {
            delete object;
            return nullptr;
        }
        CCreateContext context;
        context.m_pCurrentDoc = m_pOnlyDoc;
        context.m_pNewViewClass = m_pViewClass;
        context.m_pNewDocTemplate = this;
        // Owned here until its window stands: a failed creation has already
        // destroyed the window, and the object is deleted below.
        if (!frame->LoadFrame(m_nIDResource, 0x00CF0000, nullptr, &context)) {
            delete frame;
            return nullptr;
        }
        frame->m_bAutoDelete = true;
        m_pFrame = frame;
        m_hFrame = frame->m_hWnd;
        if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
            app->m_pMainWnd = m_pFrame;
    }
    if (!path) {
        if (!m_pOnlyDoc->OnNewDocument())
            return nullptr;
        CString name;
        GetDocString(name, docName);
        if (name.IsEmpty())
            name = CLangModule::Get().LoadString(AFX_IDS_UNTITLED);
        m_pOnlyDoc->SetPathName(u"", FALSE);
        m_pOnlyDoc->SetTitle(name);
    } else {
        if (!m_pOnlyDoc->OnOpenDocument(path)) {
            // The failed load left an empty document behind.
            if (fresh)
                m_pOnlyDoc->OnNewDocument();
            return nullptr;
        }
        m_pOnlyDoc->SetPathName(path);
    }
    if (CFrameWnd* frame = LiveFrame())
        frame->InitialUpdateFrame(m_pOnlyDoc, makeVisible);
    return m_pOnlyDoc;
}

BOOL CDocTemplate::SaveAllModified()
{
    return !m_pOnlyDoc || m_pOnlyDoc->SaveModified();
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    if (m_pOnlyDoc)
        m_pOnlyDoc->OnCloseDocument();
}

// The command line.

void CCommandLineInfo::ParseParam(LPCTSTR param, BOOL flag, BOOL)
{
    if (flag || !param)
        return;
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

// The application.

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecent)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName)
{
    m_strAppName = appName ? appName : u"";
    if (m_strAppName.IsEmpty())
        m_strAppName = CLangModule::Get().LoadString(0xE000);
    if (m_strAppName.IsEmpty() && QCoreApplication::instance())
        m_strAppName = FromQString(QCoreApplication::applicationName());
    AfxSetAppName(m_strAppName);
    TheApp() = this;
}

CWinApp::~CWinApp()
{
    // Its handler calls this object: it goes first.
    delete m_shellServer;
    m_shellServer = nullptr;
    DestroyMainWindow();
    m_pDocTemplate.reset();
    if (TheApp() == this)
        TheApp() = nullptr;
}

void CWinApp::DestroyMainWindow()
{
    // The views of the frame point at the template's document: they go first.
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->DestroyWindow();
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG count)
{
    // A document handed over while the user was in the middle of something
    // opens at the first pause after it ended.
    const bool moreHanded = OpenWaitingHandedDocument();
    if (count == 0) {
        if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) {
            m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            // Control bars anywhere below (the frame's tool bar, the editors'
            // bars) update their buttons from the same handlers.
            m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE);
        }
    }
    return moreHanded ? TRUE : FALSE;
}

int CWinApp::Run()
{
    using Clock = std::chrono::steady_clock;
    LONG idle = 0;
    m_running = true;
    // Idle work runs once the queue is drained after something was handled,
    // and again while OnIdle asks for more; not on every wake-up of the loop.
    // What the idle work itself causes does not start another round. The loop
    // ends with the main window; between rounds it sleeps until something
    // comes, or at once when OnIdle asked for more.
    //
    // What other threads send or post (a build's reports, many a second)
    // brings idle work at most once each kOtherThreadIdleGap: the pass waits
    // for the gap to end (a timer wakes the loop then), taking in every such
    // message that comes meanwhile. The thread's own messages, timers and
    // the user's input bring it at once, as before.
    unsigned long handled = msgcore::MessageActivity() - 1;
    unsigned long otherHandled = msgcore::OtherThreadActivity();
    Clock::time_point lastPass;
    QTimer passDue;
    passDue.setSingleShot(true);
    QObject::connect(&passDue, &QTimer::timeout, [] {});
    PumpMessagesUntil([&] {
        // Looked at before the idle work: once the main window has gone the
        // program ends, and a document waiting to be opened would otherwise
        // open a new main window (asking again about the project just closed).
        if (IsEnding())
            return true;
        const unsigned long activity = msgcore::MessageActivity();
        const unsigned long other = msgcore::OtherThreadActivity();
        const bool own = activity - other != handled - otherHandled;
        const auto now = Clock::now();
        if (idle > 0 || own || (activity != handled && now - lastPass >= kOtherThreadIdleGap)) {
            passDue.stop();
            idle = OnIdle(idle) ? idle + 1 : 0;
            handled = msgcore::MessageActivity();
            otherHandled = msgcore::OtherThreadActivity();
            lastPass = now;
            if (idle > 0)
                ::WakeMessageLoop(::GetCurrentThreadId());
        } else if (activity != handled && !passDue.isActive()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastPass + kOtherThreadIdleGap - now);
            passDue.start(int(std::max<long long>(left.count(), 1)));
        }
        return IsEnding();
    });
    const int code = ExitInstance();
    PassOnWaitingHandedDocuments();
    return code;
}

bool CWinApp::IsEnding() const
{
    return m_running && (!m_pMainWnd || !::IsWindow(m_pMainWnd->m_hWnd));
}

void CWinApp::PassOnWaitingHandedDocuments()
{
    if (m_handedDocuments.empty())
        return;
    // A start made now must find nobody to hand its document back to.
    delete m_shellServer;
    m_shellServer = nullptr;
    const CString program = QCoreApplication::instance() ? FromQString(QCoreApplication::applicationFilePath()) : CString();
    const QString name = ToQString(ShellOpenServerName());
    for (std::size_t i = 0; i < m_handedDocuments.size(); ++i) {
        // The first start listens; each later one hands its document to it
        // as any later start does, once it is there to take it. A start that
        // finds nobody in time opens its document itself.
        if (i > 0) {
            constexpr int kListenWait_ms = 10000;
            constexpr int kTry_ms = 100;
            for (int waited = 0; waited < kListenWait_ms; waited += kTry_ms) {
                QLocalSocket probe;
                probe.connectToServer(name);
                if (probe.waitForConnected(kTry_ms)) {
                    probe.abort();
                    break;
                }
                QThread::msleep(kTry_ms);
            }
        }
        if (program.IsEmpty() || !ShellExecuteW(program, {m_handedDocuments[i]}, nullptr))
            qWarning("Cannot start the program again to open %s", qPrintable(ToQString(m_handedDocuments[i])));
    }
    m_handedDocuments.clear();
}

void CWinApp::SetRegistryKey(LPCTSTR maker)
{
    m_strRegistryKey = maker ? maker : u"";
}

CString CWinApp::GetRegistryPath(LPCTSTR section) const
{
    CString path = u"Software\\" + m_strRegistryKey + u"\\" + m_strAppName;
    if (section && *section)
        path += CString(u"\\") + section;
    return path;
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    std::u16string text;
    if (CRegStore::Instance().GetString(GetRegistryPath(section), entry, &text) == ERROR_SUCCESS)
        return CString(text.c_str());
    return defaultValue ? CString(defaultValue) : CString();
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    if (!value)
        return CRegStore::Instance().DeleteValue(GetRegistryPath(section), entry) == ERROR_SUCCESS;
    return CRegStore::Instance().SetString(GetRegistryPath(section), entry, value) == ERROR_SUCCESS;
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (CRegStore::Instance().QueryValue(GetRegistryPath(section), entry, &type, &data) != ERROR_SUCCESS
        || type != REG_DWORD || data.size() != 4)
        return UINT(defaultValue);
    return UINT(data[0]) | (UINT(data[1]) << 8) | (UINT(data[2]) << 16) | (UINT(data[3]) << 24);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value)
{
    const UINT v = UINT(value);
    const BYTE bytes[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return CRegStore::Instance().SetValue(GetRegistryPath(section), entry, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCTSTR section, LPCTSTR entry, std::vector<BYTE>* data)
{
    DWORD type = 0;
    return data && CRegStore::Instance().QueryValue(GetRegistryPath(section), entry, &type, data) == ERROR_SUCCESS
           && type == REG_BINARY;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT size)
{
    return CRegStore::Instance().SetValue(GetRegistryPath(section), entry, REG_BINARY, data, size) == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT maxRecent)
{
    m_maxRecent = std::min<UINT>(maxRecent, 16);
    m_recent.clear();
    for (UINT i = 1; i <= m_maxRecent; ++i) {
        CString entry;
        entry.Format(u"File%d", int(i));
        const CString path = GetProfileString(u"Recent File List", entry);
        if (!path.IsEmpty())
            m_recent.push_back(path);
    }
}

void CWinApp::AddToRecentFileList(LPCTSTR path)
{
    if (!path || !*path || m_maxRecent == 0)
        return;
    const CString added(path);
    std::erase_if(m_recent, [&](const CString& p) { return p == added; });
    m_recent.insert(m_recent.begin(), added);
    if (m_recent.size() > m_maxRecent)
        m_recent.resize(m_maxRecent);
    for (UINT i = 1; i <= m_maxRecent; ++i) {
        CString entry;
        entry.Format(u"File%d", int(i));
        WriteProfileString(u"Recent File List", entry, i <= m_recent.size() ? static_cast<LPCTSTR>(m_recent[i - 1]) : nullptr);
    }
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    m_pDocTemplate.reset(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR path)
{
    return m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew()
{
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString filter, extension;
    if (m_pDocTemplate) {
        m_pDocTemplate->GetDocString(filter, CDocTemplate::filterName);
        m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
    }
    const CString fullFilter = filter.IsEmpty() ? CString() : filter + u"|*" + extension + u"||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, fullFilter, m_pMainWnd);
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName());
}

void CWinApp::OnFilePrintSetup()
{
    CPageSetupDialog dialog(m_pMainWnd);
    dialog.DoModal();
}

void CWinApp::OnOpenRecent(UINT id)
{
    OnOpenRecentFile(id);
}

BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    const std::size_t index = id - ID_FILE_MRU_FILE1;
    if (index >= m_recent.size())
        return FALSE;
    const CString path = m_recent[index];
    if (!OpenDocumentFile(path)) {
        m_recent.erase(m_recent.begin() + std::ptrdiff_t(index));
        return FALSE;
    }
    return TRUE;
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    if (!QCoreApplication::instance())
        return;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        const bool flag = argument.startsWith(QLatin1Char('-'));
        if (flag)
            argument.remove(0, 1);
        info.ParseParam(FromQString(argument), flag ? TRUE : FALSE, i + 1 == arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen: {
        const CString path = FromQString(QFileInfo(ToQString(info.m_strFileName)).absoluteFilePath());
        if (!m_shellServer && AfxHandOverToRunningInstance(ShellOpenServerName(), MakeShellOpenCommand(path)))
            return FALSE;
        if (!OpenDocumentFile(path))
            OnFileNew();
        return m_pMainWnd != nullptr;
    }
    default:
        return TRUE;
    }
}

CString CWinApp::ShellOpenServerName()
{
    const QString program = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).baseName()
                                                         : QStringLiteral("program");
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QString::number(qulonglong(getuid()));
    const QString name = program + QLatin1Char('-') + user;
    // The session's runtime folder is the user's own; a socket there can be neither
    // taken nor answered by another user, and two sessions (or test runs with their
    // own folders) never meet. Without one, the name lands in the temporary folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    constexpr qsizetype kMaxSocketPath = 100;  // sun_path holds 108 bytes
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        const QString path = QDir(runtime).filePath(name);
        if (path.toLocal8Bit().size() <= kMaxSocketPath)
            return FromQString(path);
    }
    return FromQString(name);
}

void CWinApp::EnableShellOpen()
{
    if (m_shellServer)
        return;
    // Not a child of the Qt application: this object may outlive it and deletes it.
    m_shellServer = new QLocalServer();
    // Only this user may hand paths over.
    m_shellServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ToQString(ShellOpenServerName());
    if (!m_shellServer->listen(name)) {
        // Only a socket nobody answers on (left by a crashed instance) is
        // taken over; a running instance keeps its name.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            delete m_shellServer;
            m_shellServer = nullptr;
            return;
        }
        QLocalServer::removeServer(name);
        m_shellServer->listen(name);
    }
    QObject::connect(m_shellServer, &QLocalServer::newConnection, m_shellServer, [this] {
        while (QLocalSocket* socket = m_shellServer->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->bytesAvailable() > kMaxShellCommandBytes) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                const QString line = QString::fromUtf8(socket->readLine(kMaxShellCommandBytes)).trimmed();
                std::u16string command = line.toStdU16String();
                const bool taken = command.size() <= std::size_t(kMaxShellCommandUnits) && OnShellCommand(CString(command.c_str()));
                socket->write(taken ? "ok\n" : "no\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
}

BOOL CWinApp::OnShellCommand(const CString& command)
{
    std::u16string text(static_cast<LPCTSTR>(command));
    return OnDDECommand(text.data());
}

bool CWinApp::MayOpenHandedDocument() const
{
    if (CModalLoop::Depth() > 0 || IsEnding())
        return false;
    return !m_pMainWnd || !::IsWindow(m_pMainWnd->m_hWnd) || m_pMainWnd->IsWindowEnabled();
}

BOOL CWinApp::OnDDECommand(LPTSTR command)
{
    CString path;
    if (!command || !ParseShellOpenCommand(command, &path))
        return FALSE;
    // Never dropped: one that cannot be opened now, or that would overtake
    // documents handed over before it, waits its turn.
    if (!m_handedDocuments.empty() || !MayOpenHandedDocument()) {
        m_handedDocuments.push_back(path);
        return TRUE;
    }
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->ShowWindow(SW_SHOW);
    return OpenDocumentFile(path) != nullptr;
}

bool CWinApp::OpenWaitingHandedDocument()
{
    if (m_handedDocuments.empty() || !MayOpenHandedDocument())
        return false;
    // What ended the drag or the dialog may have posted the rest of its
    // work (a guide's drag reports its end so): that is served first, then
    // the idle work comes round again.
    if (msgcore::MessagesWaiting())
        return true;
    const CString path = m_handedDocuments.front();
    m_handedDocuments.pop_front();
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->ShowWindow(SW_SHOW);
    // As Open: a changed project is asked about first, a file that cannot
    // be read says so in a box.
    OpenDocumentFile(path);
    return !m_handedDocuments.empty();
}

CString MakeShellOpenCommand(const CString& path)
{
    QString inner;
    for (const QChar c : ToQString(path)) {
        if (c == QLatin1Char('\\'))
            inner += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            inner += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            inner += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            inner += QStringLiteral("\\r");
        else
            inner += c;
    }
    return FromQString(QStringLiteral("[open(\"") + inner + QStringLiteral("\")]"));
}

BOOL ParseShellOpenCommand(const CString& command, CString* path)
{
    const QString text = ToQString(command).trimmed();
    static const QString head = QStringLiteral("[open(\"");
    static const QString tail = QStringLiteral("\")]");
    if (text.size() > kMaxShellCommandUnits || !text.startsWith(head, Qt::CaseInsensitive) || !text.endsWith(tail)
        || text.size() < head.size() + tail.size() + 1)
        return FALSE;
    const QString inner = text.mid(head.size(), text.size() - head.size() - tail.size());
    // One path: escapes undone; a bare quote, a line break or NUL is no path.
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            return FALSE;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= inner.size())
            return FALSE;
        const QChar e = inner[i];
        if (e == QLatin1Char('\\') || e == QLatin1Char('"'))
            out += e;
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            return FALSE;
    }
    if (out.isEmpty())
        return FALSE;
    if (path)
        *path = FromQString(out);
    return TRUE;
}

int AfxHandOverToRunningInstanceEx(const CString& serverName, const CString& command)
{
    QLocalSocket socket;
    socket.connectToServer(ToQString(serverName));
    if (!socket.waitForConnected(1000))
        return -1;
    socket.write(ToQString(command).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(2000))
        return -1;
    if (!socket.waitForReadyRead(5000))
        return -1;
    return socket.readLine(16).startsWith("ok") ? 1 : 0;
}

BOOL AfxHandOverToRunningInstance(const CString& serverName, const CString& command)
{
    return AfxHandOverToRunningInstanceEx(serverName, command) == 1;
}

static QString DesktopExecProgram(const QString& program)
{
    // Some xdg-open versions take Exec's first blank-separated word
    // literally, quotes included, so a path is quoted only when it must be
    // (a blank, a quote or a character the desktop-entry rules reserve).
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool plain = !program.isEmpty();
    for (const QChar c : program)
        plain = plain && !reserved.contains(c);
    if (plain)
        return program;
    QString quoted = program;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('`'), QStringLiteral("\\`")).replace(QLatin1Char('$'), QStringLiteral("\\$"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Inside a desktop file a backslash is itself escaped once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// Writes the bytes unless the file holds them already; true when written. A file that
// cannot be written keeps what it held, and the reason goes to the program's output: the
// program works without it, so no box stops each start on a full disk.
bool WriteIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return false;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const int error = fileio::WriteWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                                                 static_cast<std::size_t>(bytes.size()))) {
        qWarning("Cannot write %s: %s", qPrintable(path), std::strerror(error));
        return false;
    }
    return true;
}

// A desktop entry's string value: new lines and backslashes escaped.
QString DesktopString(QString text)
{
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

}  // namespace

void CWinApp::RegisterShellFileTypes(BOOL)
{
    if (!m_pDocTemplate)
        return;
    CString typeId, typeName, extension;
    m_pDocTemplate->GetDocString(typeId, CDocTemplate::regFileTypeId);
    m_pDocTemplate->GetDocString(typeName, CDocTemplate::regFileTypeName);
    m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
    if (typeId.IsEmpty() || extension.IsEmpty())
        return;
    // "Thornquaile.Project" -> application/x-thornquaile-project
    const QString mime = QStringLiteral("application/x-") + ToQString(typeId).toLower().replace(QLatin1Char('.'), QLatin1Char('-'));
    const QString program = QCoreApplication::applicationFilePath();
    const QString base = QFileInfo(program).baseName();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString mimeFolder = data + QStringLiteral("/mime");
    const QString entryFolder = data + QStringLiteral("/applications");
    QDir().mkpath(mimeFolder + QStringLiteral("/packages"));
    QDir().mkpath(entryFolder);

    const auto escapeXml = [](QString s) { return s.toHtmlEscaped(); };
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                       "  <mime-type type=\"%1\">\n    <comment>%2</comment>\n"
                                       "    <glob pattern=\"*%3\"/>\n  </mime-type>\n</mime-info>\n")
                            .arg(mime, escapeXml(ToQString(typeName)), escapeXml(ToQString(extension)));
    const bool mimeChanged = WriteIfChanged(mimeFolder + QStringLiteral("/packages/") + base + QStringLiteral(".xml"), xml.toUtf8());

    // The icon goes into the user's icon theme folder under its size; the
    // entry names it without a path, as the theme rules want.
    bool hasIcon = false;
    if (m_nDesktopIconId != 0) {
        const QString source = QString::fromStdString(CLangModule::Get().GetIconPath(m_nDesktopIconId));
        QFile picture(source);
        const QImage image(source);
        if (!image.isNull() && picture.open(QIODevice::ReadOnly)) {
            const QString size = QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
            WriteIfChanged(data + QStringLiteral("/icons/hicolor/") + size + QStringLiteral("/apps/") + base + QStringLiteral(".png"),
                           picture.readAll());
            hasIcon = true;
        }
    }
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n").arg(DesktopString(ToQString(m_strAppName)));
    if (!m_strDesktopComment.IsEmpty())
        entry += QStringLiteral("Comment=%1\n").arg(DesktopString(ToQString(m_strDesktopComment)));
    if (hasIcon)
        entry += QStringLiteral("Icon=%1\n").arg(base);
    entry += QStringLiteral("Exec=%1 %f\nMimeType=%2;\n").arg(DesktopExecProgram(program), mime);
    if (!m_strDesktopCategories.IsEmpty())
        entry += QStringLiteral("Categories=%1\n").arg(DesktopString(ToQString(m_strDesktopCategories)));
    entry += QStringLiteral("Terminal=false\n");
    const bool entryChanged = WriteIfChanged(entryFolder + QStringLiteral("/") + base + QStringLiteral(".desktop"), entry.toUtf8());

    // The desktop finds the type and the program for it only through its
    // caches. Folders as arguments of their own: nothing passes a shell.
    std::vector<ProgramCall> updates;
    if (mimeChanged || !QFileInfo::exists(mimeFolder + QStringLiteral("/mime.cache")))
        updates.push_back({u"update-mime-database", FromQString(mimeFolder)});
    if (entryChanged || !QFileInfo::exists(entryFolder + QStringLiteral("/mimeinfo.cache")))
        updates.push_back({u"update-desktop-database", FromQString(entryFolder)});
    RunProgramsInOrder(std::move(updates));
}

int AfxWinMain(int argc, char** argv, CWinApp& app)
{
    QApplication qt(argc, argv);
    WinHost::Install();
    WinHost::InstallRenderingHooks();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);  // 8 points at 96 dpi
    QApplication::setFont(font);
    // Windows are Qt widgets: whatever is still open must go while the
    // QApplication lives.
    if (!app.InitInstance()) {
        app.DestroyMainWindow();
        app.ExitInstance();
        return app.m_nInitExitCode;
    }
    const int code = app.Run();
    app.DestroyMainWindow();
    return code;
}
