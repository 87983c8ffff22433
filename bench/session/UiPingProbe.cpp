// Watches a running program from outside: how soon its user-interface thread
// answers, and its peak resident memory.
//
// Every 5 ms the probe sends the window manager's ping (_NET_WM_PING) to the
// program's main window; the toolkit answers it from the event loop of the
// user-interface thread, so an answer is late exactly as long as that thread
// is busy elsewhere. Beside each ping the probe sends a message to a window of
// its own, which only the X server handles: its gaps show when the server
// itself, not the program, was slow (a screenshot being taken, say).
//
// Output, one line each, times in milliseconds of the real-time clock:
//   answer <time> <latency>     the program answered a ping
//   server <time> <latency>     the probe's own message came back
//   peak <kilobytes>            the program's peak resident size, at its end
//
//   bench_session_ui_probe <pid> <output file> [window title suffix]

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

std::vector<uint8_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint8_t> value;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
    if (r) {
        const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(r));
        value.assign(data, data + xcb_get_property_value_length(r));
    }
    std::free(r);
    return value;
}

// The program's top-level window whose title ends in `suffix` (the window
// manager's client list names the top-level windows).
xcb_window_t FindMainWindow(xcb_connection_t* c, xcb_window_t root, long pid, const std::string& suffix)
{
    const xcb_atom_t list = Atom(c, "_NET_CLIENT_LIST"), wmPid = Atom(c, "_NET_WM_PID"),
                     name = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
    const std::vector<uint8_t> clients = Property(c, root, list, XCB_ATOM_WINDOW);
    for (size_t i = 0; i + 4 <= clients.size(); i += 4) {
        xcb_window_t w;
        std::memcpy(&w, clients.data() + i, 4);
        const std::vector<uint8_t> p = Property(c, w, wmPid, XCB_ATOM_CARDINAL);
        uint32_t owner = 0;
        if (p.size() < 4 || (std::memcpy(&owner, p.data(), 4), static_cast<long>(owner) != pid))
            continue;
        const std::vector<uint8_t> n = Property(c, w, name, utf8);
        const std::string title(n.begin(), n.end());
        if (title.size() >= suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
            return w;
    }
    return XCB_WINDOW_NONE;
}

// The peak resident size so far (VmHWM), or -1 once the process is gone.
long PeakKb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void SendMessage(xcb_connection_t* c, xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = to;
    e.type = type;
    e.data.data32[0] = d0;
    e.data.data32[1] = d1;
    e.data.data32[2] = d2;
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <pid> <output file> [window title suffix]\n", argv[0]);
        return 1;
    }
    char* end = nullptr;
    const long pid = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || pid <= 0) {
        std::fprintf(stderr, "%s: \"%s\" is no process id\n", argv[0], argv[1]);
        return 1;
    }
    // A process that is gone before the first look would give a peak of 0 and no answers.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        std::fprintf(stderr, "%s: no process %ld is running\n", argv[0], pid);
        return 1;
    }
    const std::string suffix = argc > 3 ? argv[3] : " - Thornquaile";
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[2], std::strerror(errno));
        return 1;
    }
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: cannot reach the X server (DISPLAY=%s)\n", argv[0],
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    // The toolkit sends its answers to the root window, to those who listen
    // there for structure changes (and to the window manager).
    const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS"), ping = Atom(c, "_NET_WM_PING"), probe = Atom(c, "TQ_PROBE");
    xcb_flush(c);

    std::map<uint32_t, double> sentPing, sentOwn;
    uint32_t serial = 0;
    xcb_window_t target = XCB_WINDOW_NONE;
    long peak = 0;
    double nextLook = 0, nextPeak = 0;
    for (;;) {
        const double now = NowMs();
        if (now >= nextPeak) {
            const long kb = PeakKb(pid);
            if (kb < 0 && kill(static_cast<pid_t>(pid), 0) != 0)
                break;
            peak = std::max(peak, kb);
            nextPeak = now + 50;
        }
        if (target == XCB_WINDOW_NONE && now >= nextLook) {
            target = FindMainWindow(c, root, pid, suffix);
            nextLook = now + 100;
        }
        ++serial;
        if (target != XCB_WINDOW_NONE) {
            SendMessage(c, target, protocols, ping, serial, target);
            sentPing[serial] = now;
        }
        SendMessage(c, own, probe, serial, 0, 0);
        sentOwn[serial] = now;
        xcb_flush(c);
        const double until = now + 5;
        while (NowMs() < until) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const double at = NowMs();
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                    if (m->type == protocols && m->data.data32[0] == ping && m->data.data32[2] == target) {
                        const auto s = sentPing.find(m->data.data32[1]);
                        if (s != sentPing.end()) {
                            std::fprintf(out, "answer %.1f %.1f\n", at, at - s->second);
                            sentPing.erase(sentPing.begin(), std::next(s));
                        }
                    } else if (m->type == probe) {
                        const auto s = sentOwn.find(m->data.data32[0]);
                        if (s != sentOwn.end()) {
                            std::fprintf(out, "server %.1f %.1f\n", at, at - s->second);
                            sentOwn.erase(sentOwn.begin(), std::next(s));
                        }
                    }
                } else if (e->response_type == 0 &&
                           reinterpret_cast<const xcb_generic_error_t*>(e)->error_code == XCB_WINDOW) {
                    // The window went (the program is closing): look for it again.
                    target = XCB_WINDOW_NONE;
                    sentPing.clear();
                }
                std::free(e);
            }
            if (xcb_connection_has_error(c))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (xcb_connection_has_error(c))
            break;
    }
    std::fprintf(out, "peak %ld\n", peak);
    std::fclose(out);
    xcb_disconnect(c);
    return 0;
}
