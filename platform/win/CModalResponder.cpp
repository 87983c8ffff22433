#include "platform/win/CModalResponder.h"

#include <cstdio>

CModalResponder& CModalResponder::Get()
{
    static CModalResponder responder;
    return responder;
}

void CModalResponder::SetTestMode(bool on)
{
    std::lock_guard guard(m_lock);
    m_testMode = on;
}

bool CModalResponder::IsTestMode() const
{
    std::lock_guard guard(m_lock);
    return m_testMode;
}

void CModalResponder::SetFailureHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard guard(m_lock);
    m_failure = std::move(hook);
}

void CModalResponder::Load(Answer answer)
{
    std::lock_guard guard(m_lock);
    m_answers.push_back(std::move(answer));
}

void CModalResponder::LoadButton(Kind kind, int button)
{
    Answer answer;
    answer.kind = kind;
    answer.button = button;
    Load(std::move(answer));
}

void CModalResponder::LoadPaths(std::vector<CString> paths)
{
    Answer answer;
    answer.kind = Kind::File;
    answer.paths = std::move(paths);
    Load(std::move(answer));
}

void CModalResponder::LoadFolder(const CString& folder)
{
    Answer answer;
    answer.kind = Kind::Folder;
    answer.folder = folder;
    Load(std::move(answer));
}

void CModalResponder::LoadCommand(UINT command)
{
    Answer answer;
    answer.kind = Kind::PopupMenu;
    answer.command = command;
    Load(std::move(answer));
}

void CModalResponder::LoadDriver(Kind kind, std::function<void(CWnd*)> driver)
{
    Answer answer;
    answer.kind = kind;
    answer.driver = std::move(driver);
    Load(std::move(answer));
}

void CModalResponder::LoadDrop(HWND window, POINT screenPoint)
{
    Answer answer;
    answer.kind = Kind::DragLoop;
    answer.dropWindow = window;
    answer.dropPoint = screenPoint;
    Load(std::move(answer));
}

std::size_t CModalResponder::Clear()
{
    std::lock_guard guard(m_lock);
    const std::size_t left = m_answers.size();
    m_answers.clear();
    return left;
}

std::size_t CModalResponder::Pending() const
{
    std::lock_guard guard(m_lock);
    return m_answers.size();
}

std::optional<CModalResponder::Answer> CModalResponder::Take(Kind kind, const std::string& what)
{
    std::function<void(const std::string&)> failure;
    {
        std::lock_guard guard(m_lock);
        if (!m_answers.empty() && m_answers.front().kind == kind) {
            Answer answer = std::move(m_answers.front());
            m_answers.pop_front();
            return answer;
        }
        failure = m_failure;
    }
    const std::string message = "no scripted answer for " + what;
    if (failure)
        failure(message);
    else
        std::fprintf(stderr, "modal responder: %s\n", message.c_str());
    return std::nullopt;
}

void CModalResponder::Record(Kind kind, Seen seen)
{
    std::lock_guard guard(m_lock);
    for (auto& entry : m_seen) {
        if (entry.first == kind) {
            entry.second = std::move(seen);
            return;
        }
    }
    m_seen.emplace_back(kind, std::move(seen));
}

CModalResponder::Seen CModalResponder::LastSeen(Kind kind) const
{
    std::lock_guard guard(m_lock);
    for (const auto& entry : m_seen) {
        if (entry.first == kind)
            return entry.second;
    }
    return {};
}
