#pragma once
// A window that records the messages it receives, and lets a test answer
// or consume them.

#include "platform/win/WinUser.h"

#include <functional>
#include <string>
#include <vector>

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class LoggingWnd : public CWnd {
public:
    std::vector<LoggedMessage>* log = nullptr;
    // Answers a message instead of the default procedure when it returns true.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> handler;
    std::function<BOOL(MSG*)> preTranslate;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (log)
            log->push_back({m_hWnd, message, wParam, lParam});
        LRESULT result = 0;
        if (handler && handler(message, wParam, lParam, &result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL PreTranslateMessage(MSG* msg) override { return preTranslate ? preTranslate(msg) : FALSE; }
};

// The messages of a log that are in the given set, in order.
inline std::vector<UINT> Only(const std::vector<LoggedMessage>& log, std::initializer_list<UINT> keep)
{
    std::vector<UINT> out;
    for (const LoggedMessage& m : log) {
        for (UINT k : keep) {
            if (m.message == k)
                out.push_back(m.message);
        }
    }
    return out;
}
