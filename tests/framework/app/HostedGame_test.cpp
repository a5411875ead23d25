// The game program hosted by a test host, as a portal page would host it:
// the host hands the game one end of a socket pair ("-wnd=" and the
// descriptor in hexadecimal), reads the message texts the game posts in
// 8-byte chunks, and answers with codes. The game runs the scripted game of
// tests/data/host over its assets, on an off-screen display.

#include <gtest/gtest.h>

#include "platform/host/HostChannel.h"
#include "support/PortalPage.h"
#include "support/SanitizerReports.h"
#include "support/SqliteIntegrity.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(90);

struct Tick {
    long time = 0;
    bool mute = false;
    bool restart = false;
    bool jump = false;
};

// One run of the game with the host's end of the socket; everything the
// game prints and posts is gathered as it comes.
class HostedGame {
public:
    // sendBuffer, when not 0, is the size the host asks for the send buffer
    // of the game's end (the system makes it at least its smallest).
    HostedGame(const fs::path& folder, const std::string& options, bool withHost,
               int sendBuffer = 0) {
        int ends[2] = {-1, -1};
        if (withHost) {
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
            if (sendBuffer > 0) {
                EXPECT_EQ(
                    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
            }
            EXPECT_TRUE(mPage.Attach(ends[1]));
        }
        int output[2];
        EXPECT_EQ(pipe(output), 0);
        std::string commandLine = options;
        if (withHost) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", ends[0]);
            commandLine += std::string(" -wnd=") + hex;
        }
        mChild = fork();
        if (mChild == 0) {
            dup2(output[1], 1);
            int errors = open((folder / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(errors, 2);
            if (withHost)
                close(ends[1]);
            setenv("HOME", folder.c_str(), 1);
            setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            support::AddSanitizerOptions("detect_leaks=0");
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            const std::string program = (folder / "corvalo").string();
            // The options as one argument each, as a shell would split them.
            std::vector<std::string> words;
            std::istringstream split(commandLine);
            for (std::string word; split >> word;)
                words.push_back(word);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        if (withHost)
            close(ends[0]);
        close(output[1]);
        mOutput = output[0];
        // Read only what has come: a look never waits on the game.
        fcntl(mOutput, F_SETFL, fcntl(mOutput, F_GETFL) | O_NONBLOCK);
        mFolder = folder;
    }
    ~HostedGame() {
        if (mChild > 0 && !mEnded) {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        if (mOutput >= 0)
            close(mOutput);
    }

    // Takes what has come, waiting up to ms for more.
    void Gather(int ms) {
        const bool readPage = mReadPage && mPage.GetFd() >= 0;
        pollfd ready[2] = {{mOutput, POLLIN, 0}, {mPage.GetFd(), POLLIN, 0}};
        if (poll(ready, readPage ? 2 : 1, ms) <= 0)
            return;
        if (ready[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            ssize_t got = read(mOutput, buffer, sizeof buffer);
            if (got > 0)
                mPrinted.append(buffer, static_cast<size_t>(got));
        }
        platform::HostRecord record;
        while (readPage && mPage.Receive(record, 0)) {
            support::JoinPortalText(record, mPartial, texts);
        }
    }
    // Gathers until the condition holds; false after the patience ran out.
    template <typename Condition> bool WaitFor(Condition condition) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            if (condition())
                return true;
            Gather(20);
        }
        return condition();
    }
    bool WaitForText(const std::string& prefix) {
        return WaitFor([&] {
            for (size_t i = mTextsSeen; i < texts.size(); ++i) {
                if (texts[i].rfind(prefix, 0) == 0) {
                    mTextsSeen = i + 1;
                    return true;
                }
            }
            return false;
        });
    }
    bool WaitForLine(const std::string& line) {
        return WaitFor([&] { return mPrinted.find(line + "\n") != std::string::npos; });
    }
    void Code(uint32_t code) {
        platform::HostRecord record;
        record.message = 0x0400;
        record.wParam = code;
        Send(record);
    }
    void Send(const platform::HostRecord& record) { EXPECT_TRUE(mPage.Send(record)); }
    std::vector<Tick> Ticks() const {
        std::vector<Tick> ticks;
        std::istringstream lines(mPrinted);
        for (std::string line; std::getline(lines, line);) {
            char mute[8], restart[8], jump[8];
            Tick tick;
            if (std::sscanf(line.c_str(), "tick %ld %7s %7s %7s", &tick.time, mute, restart,
                            jump) == 4) {
                tick.mute = std::string(mute) == "true";
                tick.restart = std::string(restart) == "true";
                tick.jump = std::string(jump) == "true";
                ticks.push_back(tick);
            }
        }
        return ticks;
    }
    // Gathers until at least n more ticks than now were printed.
    bool MoreTicks(size_t n) {
        const size_t now = Ticks().size();
        return WaitFor([&] { return Ticks().size() >= now + n; });
    }
    void HangUp() { mPage.Close(); }
    // From now on the host reads nothing the game sends.
    void StopReading() { mReadPage = false; }
    // Gathers until the game has read every byte the host sent (the host's
    // end counts what its peer has not taken yet).
    bool WaitUntilTaken() {
        return WaitFor([&] {
            int unread = -1;
            return ioctl(mPage.GetFd(), SIOCOUTQ, &unread) == 0 && unread == 0;
        });
    }
    // Sends bytes as the game takes them, gathering meanwhile; false when
    // the game took nothing for the whole patience.
    bool SendRaw(const void* data, size_t size) {
        const char* bytes = static_cast<const char*>(data);
        auto deadline = Clock::now() + kPatience;
        while (size > 0 && Clock::now() < deadline) {
            ssize_t sent = send(mPage.GetFd(), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent > 0) {
                bytes += sent;
                size -= static_cast<size_t>(sent);
                deadline = Clock::now() + kPatience;
            } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            } else {
                Gather(1);
            }
        }
        return size == 0;
    }
    bool WaitForError(const std::string& text) {
        return WaitFor([&] { return Errors().find(text) != std::string::npos; });
    }
    std::string Errors() const {
        std::ifstream in(mFolder / "errors");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The start of a record whose rest never comes.
    void SendHalfRecord() {
        const uint32_t half[2] = {0x0400, 5};
        EXPECT_EQ(send(mPage.GetFd(), half, sizeof half, 0), static_cast<ssize_t>(sizeof half));
    }

    void Terminate() { kill(mChild, SIGTERM); }
    // The exit status, or -1 for an end by a signal or none in time.
    int Wait() {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        while (Clock::now() < deadline) {
            if (waitpid(mChild, &status, WNOHANG) == mChild) {
                mEnded = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Gather(20);
        }
        return -1;
    }
    std::string Said() const { return "output:\n" + mPrinted + "\nerrors:\n" + Errors(); }

    std::vector<std::string> texts;

private:
    pid_t mChild = -1;
    bool mEnded = false;
    int mOutput = -1;
    fs::path mFolder;
    platform::HostChannel mPage;
    bool mReadPage = true;
    std::string mPrinted;
    std::string mPartial;
    size_t mTextsSeen = 0;
};

class HostedGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program, the build's assets and the scripted game over them.
        fs::copy_file(CORVALO_PROGRAM, folder / "corvalo");
        fs::copy(CORVALO_ASSETS, folder / "assets", fs::copy_options::recursive);
        fs::copy_file(CORVALO_TEST_DATA "/host/scripts/main.lua",
                      folder / "assets" / "scripts" / "main.lua",
                      fs::copy_options::overwrite_existing);
    }
    support::TempFolder root{"corvalo-hosted-"};
    fs::path folder = root.Path();
};

const char kLoad[] = "LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")";
const char kReady[] = "SessionReady(\"<data></data>\")";
const char kGameReady[] = "GameReady(\"<data><mode>Classic</mode></data>\")";
const char kBreak[] = "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")";
const char kEnd[] = "GameEnd(\"<gamedata></gamedata>\")";

// An msn game let through its load and session messages, each answered,
// to the start of its script.
void AnswerMsnStart(HostedGame& game) {
    ASSERT_TRUE(game.WaitForText(kLoad)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForText(kReady)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForLine("script: start")) << game.Said();
}

TEST_F(HostedGameTest, Msn_TheHostSeesTheGameAndSteersIt) {
    HostedGame game(folder, "-msn", true);
    // Each waiting message holds the game until the host answers.
    ASSERT_NO_FATAL_FAILURE(AnswerMsnStart(game));
    game.Code(7);
    ASSERT_TRUE(game.WaitForText(kGameReady)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForText("ScoreBroadcast(\"<game><score>100</score>")) << game.Said();
    ASSERT_TRUE(game.WaitForText(kBreak)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForLine("script: played")) << game.Said();

    // Busy mutes the game, and the end of busy gives the sound back.
    game.Code(2);
    ASSERT_TRUE(game.WaitFor([&] { return !game.Ticks().empty() && game.Ticks().back().mute; }))
        << game.Said();
    game.Code(3);
    ASSERT_TRUE(game.WaitFor([&] { return !game.Ticks().back().mute; })) << game.Said();

    // A wait: the game stands still. A tick may still come while the 4 is
    // on its way; once the host answers 5 the timer goes on where it stood,
    // not 1.5 s later.
    game.Code(4);
    const auto waitStart = Clock::now();
    while (Clock::now() - waitStart < std::chrono::milliseconds(1500))
        game.Gather(50);
    const size_t ticksBefore = game.Ticks().size();
    ASSERT_GT(ticksBefore, 0u);
    const long before = game.Ticks().back().time;
    game.Code(5);
    ASSERT_TRUE(game.MoreTicks(1)) << game.Said();
    const long after = game.Ticks()[ticksBefore].time;
    EXPECT_LT(after - before, 1000) << "the timer stood still during the wait\n" << game.Said();
    EXPECT_GE(after, before);

    // A restart and a return to the menu are each taken once.
    // Each shows in one tick only, and several ticks may come in one read:
    // look at every tick since the code went out, not only the last.
    const auto seenSince = [&](size_t from, bool Tick::*flag) {
        return game.WaitFor([&] {
            for (size_t i = from; i < game.Ticks().size(); ++i)
                if (game.Ticks()[i].*flag)
                    return true;
            return false;
        });
    };
    size_t from = game.Ticks().size();
    game.Code(8);
    ASSERT_TRUE(seenSince(from, &Tick::restart)) << game.Said();
    from = game.Ticks().size();
    game.Code(1);
    ASSERT_TRUE(seenSince(from, &Tick::jump)) << game.Said();
    ASSERT_TRUE(game.MoreTicks(3));
    size_t restarts = 0, jumps = 0;
    for (const Tick& tick : game.Ticks()) {
        restarts += tick.restart;
        jumps += tick.jump;
    }
    EXPECT_EQ(restarts, 1u);
    EXPECT_EQ(jumps, 1u);

    game.Code(10);
    ASSERT_TRUE(game.WaitForText("ScoreSubmit(\"<game><score>300</score><time>")) << game.Said();
    ASSERT_TRUE(game.WaitForText(kEnd)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForLine("script: over")) << game.Said();
    // Everything came whole and in order.
    std::vector<std::string> kinds;
    for (const std::string& text : game.texts)
        kinds.push_back(text.substr(0, text.find('(')));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"LoadBroadcast", "SessionReady", "GameReady",
                                        "ScoreBroadcast", "GameBreak", "ScoreSubmit", "GameEnd"}));
    // The host goes: the game ends with 0.
    game.HangUp();
    EXPECT_EQ(game.Wait(), 0) << game.Said();
}

// A host that sends stray bytes: the game steps back into step with its
// records, says so once each time on standard error, and takes the codes
// that follow; in msn the 5 that ends a wait still ends it.
TEST_F(HostedGameTest, Msn_CodesAfterStrayBytesAreTaken) {
    HostedGame game(folder, "-msn", true);
    ASSERT_NO_FATAL_FAILURE(AnswerMsnStart(game));
    ASSERT_TRUE(game.SendRaw("", 1)) << game.Said();
    game.Code(7);
    ASSERT_TRUE(game.WaitForText(kGameReady)) << game.Said();
    // The game waits for the host's answer.
    ASSERT_TRUE(game.SendRaw("abc", 3)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForText(kBreak)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForLine("script: played")) << game.Said();
    ASSERT_TRUE(game.SendRaw("\xff", 1)) << game.Said();
    for (uint32_t code : {8u, 8u, 8u, 1u})
        game.Code(code);
    // The restart and the return to the menu are taken.
    ASSERT_TRUE(game.WaitFor([&] {
        bool restart = false, jump = false;
        for (const Tick& tick : game.Ticks()) {
            restart |= tick.restart;
            jump |= tick.jump;
        }
        return restart && jump;
    })) << game.Said();
    game.Code(10);
    ASSERT_TRUE(game.WaitForLine("script: over")) << game.Said();
    ASSERT_TRUE(game.WaitForText(kEnd)) << game.Said();

    const std::string errors = game.Errors();
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("The host's records are out of step"), 3u) << errors;
    EXPECT_EQ(count("out of step by 1 byte:"), 2u) << errors;
    EXPECT_EQ(count("out of step by 3 bytes:"), 1u) << errors;
    EXPECT_EQ(count("dropped"), 0u) << errors;
    game.HangUp();
    EXPECT_EQ(game.Wait(), 0) << game.Said();
}

TEST_F(HostedGameTest, Quarrow_NothingWaitsAndPausesAreReported) {
    HostedGame game(folder, "-quarrow", true);
    ASSERT_TRUE(game.WaitForText(kReady)) << game.Said();
    ASSERT_TRUE(game.WaitForLine("script: start")) << game.Said();
    game.Code(7);
    ASSERT_TRUE(game.WaitForLine("script: played")) << game.Said();
    game.Code(10);
    ASSERT_TRUE(game.WaitForLine("script: over")) << game.Said();
    ASSERT_TRUE(game.WaitForText(kEnd)) << game.Said();
    std::vector<std::string> expected = {
        kReady,
        kGameReady,
        "ScoreBroadcast(\"<game><score>100</score><time>0</time></game>\")",
        kBreak,
        "GamePause(\"<data>true</data>\")",
        "GamePause(\"<data>false</data>\")",
    };
    ASSERT_GE(game.texts.size(), expected.size() + 2) << game.Said();
    EXPECT_EQ(std::vector<std::string>(game.texts.begin(), game.texts.begin() + 6), expected);
    EXPECT_EQ(game.texts[6].rfind("ScoreSubmit(\"<game><score>300</score><time>", 0), 0u)
        << game.texts[6];
    EXPECT_NE(game.texts[6].find("</time><level>1</level><sublevel>0</sublevel></game>\")"),
              std::string::npos)
        << game.texts[6];
    EXPECT_EQ(game.texts[7], kEnd);
    game.HangUp();
    EXPECT_EQ(game.Wait(), 0) << game.Said();
}

// Without a host that answers, nothing waits: "-msn" alone and "-aol" alone
// play straight through.
TEST_F(HostedGameTest, WithoutAHost_TheGamePlaysNormally) {
    for (const char* options : {"-msn", "-aol"}) {
        SCOPED_TRACE(options);
        HostedGame game(folder, options, false);
        ASSERT_TRUE(game.WaitForLine("script: over")) << game.Said();
        ASSERT_TRUE(game.MoreTicks(2)) << game.Said();
        game.Terminate();
        EXPECT_EQ(game.Wait(), 0) << game.Said();
    }
}

// A hostile host: unknown records, odd codes, half a record, then it hangs
// up during a wait. The game does not hang and ends with 0. (A hosted run
// keeps no log; the lines these make are checked where the handler and the
// pump are tested.)
TEST_F(HostedGameTest, AHostileHostCannotHangTheGame) {
    HostedGame game(folder, "-msn", true);
    ASSERT_TRUE(game.WaitForText(kLoad)) << game.Said();
    game.Code(0);
    game.Code(0xFFFFFFFFu);
    {
        platform::HostRecord unknown;
        unknown.message = 0x0010; // not a host's to send
        for (int i = 0; i < 50; ++i)
            game.Send(unknown);
    }
    game.Code(5);
    ASSERT_TRUE(game.WaitForText(kReady)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForLine("script: start")) << game.Said();
    game.Code(7);
    ASSERT_TRUE(game.WaitForText(kGameReady)) << game.Said();
    // The game waits for an answer that never comes: half of one, and the
    // host goes.
    game.SendHalfRecord();
    game.HangUp();
    EXPECT_EQ(game.Wait(), 0) << game.Said();
}

// The transport under a host that does not play its part: the game runs
// the transport script (tests/data/host/transport), which posts to the host
// all the time. Whatever the host does, the game goes on where nothing
// waits for the host, and one SIGTERM ends it with 0, waiting or not, with
// its preferences saved whole.
struct TransportCase {
    const char* name; // as a test name
    const char* said; // in words
    const char* options;
    int sendBuffer; // asked for the game's end; 0: the system's own
    // What the host does once the game runs.
    void (*host)(HostedGame& game);
    // The game plays on after it (nothing waits for the host).
    bool playsOn;
};

class HostTransportTest : public HostedGameTest,
                          public ::testing::WithParamInterface<TransportCase> {
protected:
    void SetUp() override {
        HostedGameTest::SetUp();
        fs::copy_file(CORVALO_TEST_DATA "/host/transport/scripts/main.lua",
                      folder / "assets" / "scripts" / "main.lua",
                      fs::copy_options::overwrite_existing);
    }
};

const char kGaveUp[] = "The host has not taken the";

void NeverReads(HostedGame& game) {
    game.StopReading();
    // The posts pile up past the socket's buffer and the channel's queue.
    EXPECT_TRUE(game.WaitForError(kGaveUp)) << game.Said();
}

// The host answers the load, then holds the wait the session-ready message
// began (the game enters it as it posts the message) with a code 4 of its
// own and never ends it.
void HoldsAWait(HostedGame& game) {
    ASSERT_TRUE(game.WaitForText(kLoad)) << game.Said();
    game.Code(5);
    ASSERT_TRUE(game.WaitForText(kReady)) << game.Said();
    game.Code(4);
    EXPECT_TRUE(game.WaitUntilTaken()) << game.Said();
}

void NeverAnswersLoadBroadcast(HostedGame& game) {
    EXPECT_TRUE(game.WaitForText(kLoad)) << game.Said();
}

void ClosesMidRecord(HostedGame& game) {
    ASSERT_TRUE(game.MoreTicks(1)) << game.Said();
    game.SendHalfRecord();
    game.HangUp();
}

void FloodsRandomRecords(HostedGame& game) {
    ASSERT_TRUE(game.MoreTicks(1)) << game.Said();
    std::mt19937 random(68);
    std::vector<platform::HostRecord> records(256);
    for (int batch = 0; batch < 20; ++batch) {
        for (platform::HostRecord& record : records) {
            // Host codes (known and not) and records of every other kind.
            record.message = random() % 2 ? 0x0400u : static_cast<uint32_t>(random());
            record.wParam = random() % 2 ? static_cast<uint32_t>(random() % 12)
                                         : static_cast<uint32_t>(random());
            record.lParam = static_cast<uint32_t>(random());
            record.reserved = static_cast<uint32_t>(random());
        }
        ASSERT_TRUE(game.SendRaw(records.data(), records.size() * sizeof records[0]))
            << game.Said();
    }
    // A wait a code of the flood began ends.
    platform::HostRecord end{0x0400, 5, 0, 0};
    ASSERT_TRUE(game.SendRaw(&end, sizeof end)) << game.Said();
    // A hosted run keeps no log: what was dropped is said on standard error.
    EXPECT_TRUE(game.WaitForError("Further unknown host records are dropped without a line"))
        << game.Said();
    EXPECT_TRUE(game.WaitForError("Portal: further unknown codes from the host are ignored"))
        << game.Said();
}

const TransportCase kTransportCases[] = {
    {"NeverReads", "never reads", "-quarrow", 0, NeverReads, true},
    {"NeverReadsWithTheSmallestSendBuffer", "never reads, smallest send buffer", "-quarrow", 1,
     NeverReads, true},
    {"HoldsAWait", "holds a wait", "-msn", 0, HoldsAWait, false},
    {"NeverAnswersLoadBroadcast", "never answers LoadBroadcast", "-msn", 0,
     NeverAnswersLoadBroadcast, false},
    {"ClosesMidRecord", "closes mid-record", "-quarrow", 0, ClosesMidRecord, false},
    {"FloodsRandomRecords", "floods random records", "-quarrow", 0, FloodsRandomRecords, true},
};

TEST_P(HostTransportTest, NoHostStopsTheGameAndOneSignalEndsIt) {
    const TransportCase& c = GetParam();
    const fs::path saved = folder / "prefsdb.dat";
    HostedGame game(folder, c.options, true, c.sendBuffer);
    c.host(game);
    if (HasFatalFailure())
        return;
    if (c.playsOn) {
        EXPECT_TRUE(game.MoreTicks(5)) << game.Said();
    }
    const auto signalled = Clock::now();
    game.Terminate();
    EXPECT_EQ(game.Wait(), 0) << game.Said();
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    // Measured, not held to a bound: the machine's load decides it.
    std::printf("%s: ended %.2f s after the signal\n", c.said, seconds);
    // The game saved as it does when it quits.
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(support::IntegrityCheck(saved.string()), "ok");
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTransportTest, ::testing::ValuesIn(kTransportCases),
                         [](const ::testing::TestParamInfo<TransportCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
