// The audio device path: a private sound server with a null sink stands in
// for a sound card, so QAudioSink opens and pulls samples.
#include "platform/dshow/DShowClock.h"
#include "platform/dshow/DShowInterfaces.h"

#include "DShowMedia.h"
#include "DShowTestGraph.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. The spawned server inherits the list, including
// the variables set just before.
extern char** environ;

namespace {

using namespace dshowtest;

// A sound server of its own in a private folder, ended with the test.
class PrivateSoundServer {
public:
    // Each early return leaves m_ready false, so the test learns of a failed start through
    // IsReady.
    PrivateSoundServer()
    {
        // mkdtemp writes the final name into this array, so it can't be a string constant.
        char pattern[] = "/tmp/tq-pulse-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        const std::string socket = m_folder + "/native";
        // These are set before the spawn so that the server and the audio client in this process
        // agree on the folder and the socket.
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", m_folder.c_str(), 1);
        setenv("PULSE_STATE_PATH", m_folder.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        setenv("PULSE_COOKIE", (m_folder + "/cookie").c_str(), 1);
        const std::string load = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket;
        // Staying in the foreground keeps the server at the spawned process id, which the
        // destructor signals and waits for.
        const char* argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
                              "--load=module-null-sink sink_name=tqnull", load.c_str(), nullptr};
        if (posix_spawnp(&m_pid, "pulseaudio", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            // A failed spawn leaves the id unspecified; -1 makes the destructor skip the kill.
            m_pid = -1;
            return;
        }
        // Waits for the socket to appear, at most 100 times 100 ms, or about 10 s.
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_ready = std::filesystem::exists(socket);
    }
    ~PrivateSoundServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Waiting reaps the child and makes sure it has ended before its folder is removed.
            waitpid(m_pid, nullptr, 0);
        }
        // The error_code form reports failure without throwing out of a destructor.
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool IsReady() const { return m_ready; }

private:
    std::string m_folder;
    pid_t m_pid = -1;
    bool m_ready = false;
};

TEST(DShowDeviceTest, APrivateNullSinkPlaysThroughTheDevicePath)
{
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    // Declared before the application and the graph, so it is destroyed after both and the server
    // outlives the audio output.
    PrivateSoundServer server;
    ASSERT_TRUE(server.IsReady());
    int argc = 1;
    char name[] = "tq_platform_dshow_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        // The inner scope destroys the graph while the application object still exists.
        Graph graph(Wave3s());
        graph.PlayWave();
        ASSERT_EQ(graph.control->Run(), S_OK);
        EXPECT_EQ(DShowGetLastOutputKind(), DShowOutputKind::Device);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        // The device pulled samples; how many a fresh sound server takes at first varies.
        const LONGLONG position = graph.Position();
        EXPECT_GT(position, 0);
        // Positions count 100 ns units, so this is the file's full 3 s, well beyond the 800 ms
        // slept.
        EXPECT_LT(position, 30000000);
        graph.control->Stop();
        // Stop must freeze the position: another 200 ms of real time may not change it.
        const LONGLONG held = graph.Position();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(graph.Position(), held);
    }
}

} // namespace
