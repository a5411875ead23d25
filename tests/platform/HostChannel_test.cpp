#include "platform/host/HostChannel.h"

#include "support/PlatformLogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(HostChannel, ParseHandle_ReadsHexUpToTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        bool ok;
        int fd;
    } cases[] = {
        {"1f", true, 31},         {"A", true, 10},  {"7 --multiple", true, 7}, {"0", false, 0},
        {"", false, 0},           {" 5", false, 0}, {"zz", false, 0},          {"00", false, 0},
        {"ffffffffff", false, 0}, {"3\"", true, 3},
    };
    for (const Case& c : cases) {
        int fd = -5;
        EXPECT_EQ(platform::HostChannel::ParseHandle(c.text, fd), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(fd, c.fd) << c.text;
        }
    }
}

TEST(HostChannel, RecordsTravelBothWays) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    platform::HostChannel game;
    platform::HostChannel host;
    ASSERT_TRUE(game.Attach(ends[0]));
    ASSERT_TRUE(host.Attach(ends[1]));
    EXPECT_TRUE(game.IsOpen());
    platform::HostRecord record;
    EXPECT_FALSE(game.Receive(record, 0));
    ASSERT_TRUE(game.Send({1024, 1, 0, 0}));
    ASSERT_TRUE(host.Receive(record, 1000));
    EXPECT_EQ(record.message, 1024u);
    EXPECT_EQ(record.wParam, 1u);
    ASSERT_TRUE(host.Send({1026, 7, 9, 0}));
    ASSERT_TRUE(game.Receive(record, 1000));
    EXPECT_EQ(record.lParam, 9u);
}

// The game's channel on one end of a socket pair; the test plays the host
// on the other end, mHost, byte by byte where it wants.
class HostChannelBytes : public ::testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // Should a read still wait for the whole record, it gives up after
        // this rather than holding the test.
        timeval limit{5, 0};
        ASSERT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
        ASSERT_TRUE(mGame.Attach(ends[0]));
        mHost = ends[1];
    }
    void TearDown() override {
        if (mHost >= 0) {
            close(mHost);
        }
    }

    platform::HostChannel mGame;
    int mHost = -1;
};

TEST_F(HostChannelBytes, APartialRecordIsKeptUntilTheRestArrives) {
    const platform::HostRecord first{1024, 1, 2, 0};
    const platform::HostRecord second{1026, 7, 9, 0};
    const char* bytes = reinterpret_cast<const char*>(&first);
    ASSERT_EQ(send(mHost, bytes, 5, 0), 5);

    platform::HostRecord record;
    EXPECT_FALSE(mGame.Receive(record, 0));
    EXPECT_FALSE(mGame.Receive(record, 0));
    ASSERT_EQ(send(mHost, bytes + 5, sizeof first - 5, 0), static_cast<ssize_t>(sizeof first - 5));
    ASSERT_EQ(send(mHost, &second, sizeof second, 0), static_cast<ssize_t>(sizeof second));

    ASSERT_TRUE(mGame.Receive(record, 0));
    EXPECT_EQ(record.message, 1024u);
    EXPECT_EQ(record.wParam, 1u);
    EXPECT_EQ(record.lParam, 2u);
    ASSERT_TRUE(mGame.Receive(record, 0));
    EXPECT_EQ(record.message, 1026u);
    EXPECT_EQ(record.wParam, 7u);
    EXPECT_EQ(record.lParam, 9u);
    EXPECT_FALSE(mGame.Receive(record, 0));
}

TEST_F(HostChannelBytes, AHostThatHangsUpInsideARecordIsGone) {
    const platform::HostRecord sent{1024, 1, 2, 0};
    ASSERT_EQ(send(mHost, &sent, 9, 0), 9);
    close(mHost);
    mHost = -1;
    platform::HostRecord record{5, 5, 5, 5};
    EXPECT_FALSE(mGame.Receive(record, 1000));
    EXPECT_EQ(record.message, 5u) << "nothing of the broken record is handed out";
    EXPECT_FALSE(mGame.IsOpen());
}

// The game's end as the game opens it: its host sends only codes and the
// record that says it is ready. Bytes that put the records out of step are
// stepped over, said once with their number; a whole record of another
// kind is handed out as it came, and nothing after it is lost.
constexpr uint32_t kCode = 0x0400;
constexpr uint32_t kReady = 0x0464;

struct OutOfStepCase {
    const char* said;
    std::string before; // bytes the host sends ahead of its records
    // What is handed out ahead of the host's records, as (message, first
    // parameter), and how many of the host's records that costs.
    std::vector<std::pair<uint32_t, uint32_t>> first;
    size_t lost;
    const char* line; // the one line about the step; "" for none
};

void PrintTo(const OutOfStepCase& c, std::ostream* out) {
    *out << c.said;
}

std::string RecordBytes(const platform::HostRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

class HostChannelInStep : public ::testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ASSERT_TRUE(mGame.Attach(ends[0]));
        mHost = ends[1];
    }
    void TearDown() override { close(mHost); }
    void SendBytes(const std::string& bytes) {
        ASSERT_EQ(send(mHost, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    void TakeAll() {
        platform::HostRecord record;
        while (mGame.Receive(record, 0))
            taken.emplace_back(record.message, record.wParam);
    }

    platform::HostChannel mGame{std::vector<uint32_t>{kCode, kReady}};
    int mHost = -1;
    support::PlatformLogLines mLog;
    std::vector<std::pair<uint32_t, uint32_t>> taken;
};

class HostChannelStrayBytes : public HostChannelInStep,
                              public ::testing::WithParamInterface<OutOfStepCase> {};

TEST_P(HostChannelStrayBytes, AreSteppedOverWithOneLine) {
    const OutOfStepCase& c = GetParam();
    const std::vector<platform::HostRecord> records = {
        {kCode, 8, 0, 0}, {kCode, 8, 0, 0},  {kCode, 8, 0, 0}, {kCode, 1, 0, 0},
        {kCode, 4, 0, 0}, {kReady, 0, 0, 0}, {kCode, 5, 0, 0}};
    std::string bytes = c.before;
    for (const platform::HostRecord& record : records)
        bytes += RecordBytes(record);
    std::vector<std::pair<uint32_t, uint32_t>> expected = c.first;
    for (size_t i = c.lost; i < records.size(); ++i)
        expected.emplace_back(records[i].message, records[i].wParam);

    for (bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "one byte at a time" : "all at once");
        taken.clear();
        mLog.Clear();
        if (byteByByte) {
            for (char byte : bytes) {
                SendBytes(std::string(1, byte));
                TakeAll();
            }
        } else {
            SendBytes(bytes);
            TakeAll();
        }
        EXPECT_EQ(taken, expected);
        const std::vector<std::string> lines = mLog.Lines();
        if (*c.line == '\0') {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        }
    }
}

const OutOfStepCase kOutOfStepCases[] = {
    {"OneStrayByte",
     std::string(1, '\0'),
     {},
     0,
     "The host's records are out of step by 1 byte: the game skips it and reads them in step "
     "again"},
    {"ThreeStrayBytes", "abc", {}, 0, "out of step by 3 bytes: the game skips them"},
    {"FifteenStrayBytes", std::string(15, '\x7f'), {}, 0, "out of step by 15 bytes"},
    // Sixteen of them read as a record of another kind, then one more.
    {"SeventeenStrayBytes",
     std::string(17, '\xee'),
     {{0xEEEEEEEEu, 0xEEEEEEEEu}},
     0,
     "out of step by 1 byte"},
    // A whole record of another kind whose words look like the host's
    // kinds: the records after it show it was in step.
    {"ARecordOfAnotherKind", RecordBytes({0x0112, kCode, kReady, 0}), {{0x0112, kCode}}, 0, ""},
    // A record of another kind whose later words, read on into the next
    // record's zero words, take a record's shape: the host's kind where
    // the next record stands shows it was in step.
    {"ARecordOfAnotherKindThenAZeroWord",
     RecordBytes({0x0999, 0, kReady, 0}) + RecordBytes({kCode, 0, 5, 0}),
     {{0x0999, 0}, {kCode, 0}},
     0,
     ""},
    {"ARecordOfAnotherKindEndingInAKind",
     RecordBytes({0x0999, 0, 0, kReady}) + RecordBytes({kCode, 0, 0, 0}),
     {{0x0999, 0}, {kCode, 0}},
     0,
     ""},
    // Stray bytes that look like the start of a record: that one record
    // comes out wrong, the rest in step.
    {"StrayBytesLikeARecordStart",
     std::string("\0\x04\0", 3),
     {{kCode, 0x08000004u}},
     1,
     "out of step by 3 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Hosts, HostChannelStrayBytes, ::testing::ValuesIn(kOutOfStepCases),
                         [](const ::testing::TestParamInfo<OutOfStepCase>& info) {
                             return std::string(info.param.said);
                         });

TEST_F(HostChannelInStep, TheLogNamesTheFirstTenSteps) {
    for (uint32_t code = 0; code < 12; ++code)
        SendBytes("x" + RecordBytes({kCode, code, 0, 0}));
    TakeAll();
    ASSERT_EQ(taken.size(), 12u);
    for (uint32_t code = 0; code < 12; ++code)
        EXPECT_EQ(taken[code], std::make_pair(kCode, code));
    EXPECT_EQ(mLog.Count("out of step by 1 byte"), 10u);
    EXPECT_EQ(mLog.Count("Further steps back into step with the host's records are made without "
                         "a line"),
              1u);
    EXPECT_EQ(mLog.Lines().size(), 11u);
}

TEST(HostChannel, AHungUpHostIsGone) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    platform::HostChannel game;
    ASSERT_TRUE(game.Attach(ends[0]));
    close(ends[1]);
    EXPECT_FALSE(game.IsOpen());
    EXPECT_FALSE(game.Send({1, 2, 3, 4}));
    platform::HostRecord record;
    EXPECT_FALSE(game.Receive(record, 0));
}

TEST(HostChannel, OnlyOpenSocketsAreTaken) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    platform::HostChannel channel;
    EXPECT_FALSE(channel.Attach(pipeEnds[0])) << "a pipe is not a host";
    EXPECT_FALSE(channel.Attach(-1));
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    int closed = ends[0];
    close(closed);
    EXPECT_FALSE(channel.Attach(closed)) << "a closed descriptor is not a host";
    EXPECT_EQ(channel.GetFd(), -1);
    // The pipe was not taken over: it is still open.
    EXPECT_EQ(fcntl(pipeEnds[0], F_GETFD), 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(ends[1]);
}

// The game's channel with the smallest send buffer the system gives, and
// the host's end, which the test reads only when it says so.
class HostChannelQueue : public ::testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        int smallest = 1;
        ASSERT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest), 0);
        ASSERT_TRUE(mGame.Attach(ends[0]));
        ASSERT_TRUE(mHost.Attach(ends[1]));
    }

    std::vector<std::string> Lines() const { return mLog.Lines(); }

    // Sends records numbered from first until the socket keeps some back.
    uint32_t FillTheSocket(uint32_t first = 0) {
        uint32_t number = first;
        while (mGame.QueuedRecords() == 0) {
            EXPECT_TRUE(mGame.Send({1024, number++, 0, 0}));
        }
        return number;
    }
    // Everything the host can read now, as the numbers the records carry.
    std::vector<uint32_t> ReadAll() {
        std::vector<uint32_t> numbers;
        platform::HostRecord record;
        for (;;) {
            mGame.Flush();
            if (!mHost.Receive(record, 0))
                break;
            numbers.push_back(record.wParam);
        }
        return numbers;
    }

    platform::HostChannel mGame;
    platform::HostChannel mHost;
    support::PlatformLogLines mLog;
};

TEST_F(HostChannelQueue, SendingNeverWaitsAndTheQueueGoesOutAsTheHostReads) {
    uint32_t next = FillTheSocket();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(mGame.Send({1024, next++, 0, 0}));
    EXPECT_GE(mGame.QueuedRecords(), 100u);
    std::vector<uint32_t> numbers = ReadAll();
    ASSERT_EQ(numbers.size(), next);
    for (uint32_t i = 0; i < next; ++i)
        ASSERT_EQ(numbers[i], i) << "the records came in the order they were sent";
    EXPECT_EQ(mGame.QueuedRecords(), 0u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(HostChannelQueue, AMessageGoesWholeOrNotAtAllAndALaterOneOfItsKindStandsForIt) {
    constexpr uint32_t kScore = 1;
    uint32_t next = FillTheSocket();
    const uint32_t socketHeld = next;
    // Score messages of three records each, then one that must stay, until
    // the queue is full.
    auto message = [](uint32_t number) {
        std::vector<platform::HostRecord> records(3, platform::HostRecord{1024, number, 0, 0});
        return records;
    };
    const std::vector<platform::HostRecord> kept = message(9999);
    ASSERT_TRUE(mGame.SendMessage(kept.data(), kept.size(), platform::HostChannel::kKeepEvery));
    while (mGame.QueuedRecords() + 3 <= platform::HostChannel::kQueueRecords) {
        const std::vector<platform::HostRecord> score = message(next++);
        ASSERT_TRUE(mGame.SendMessage(score.data(), score.size(), kScore));
    }
    // The next score makes room by dropping the ones it stands for.
    const std::vector<platform::HostRecord> last = message(next);
    ASSERT_TRUE(mGame.SendMessage(last.data(), last.size(), kScore));
    EXPECT_FALSE(mGame.GaveUpSending());
    std::vector<uint32_t> numbers = ReadAll();
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < socketHeld; ++i)
        expected.push_back(i);
    // Whatever of the first queued message had gone out, it goes on whole.
    for (int i = 0; i < 3; ++i)
        expected.push_back(9999);
    for (int i = 0; i < 3; ++i)
        expected.push_back(next);
    EXPECT_EQ(numbers, expected);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(HostChannelQueue, AHostThatTakesNothingIsHeldBackWithOneLine) {
    uint32_t next = FillTheSocket();
    while (mGame.QueuedRecords() < platform::HostChannel::kQueueRecords)
        ASSERT_TRUE(mGame.Send({1024, next++, 0, 0}));
    EXPECT_FALSE(mGame.Send({1024, next++, 0, 0}));
    EXPECT_TRUE(mGame.GaveUpSending());
    // At most a record the socket has taken in part stays, to go on whole.
    EXPECT_LE(mGame.QueuedRecords(), 1u);
    EXPECT_FALSE(mGame.Send({1024, next++, 0, 0}));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("The host has not taken the 512 records (8192 bytes)"),
              std::string::npos)
        << Lines()[0];
    // The host is still there and still heard.
    EXPECT_TRUE(mGame.IsOpen());
    ASSERT_TRUE(mHost.Send({1024, 5, 0, 0}));
    platform::HostRecord record;
    ASSERT_TRUE(mGame.Receive(record, 1000));
    EXPECT_EQ(record.wParam, 5u);
}

// A host that stopped reading (a page in a background tab) and reads again
// hears the newest score and every game end sent meanwhile, in order, and
// then all that follows; one line says that it reads again.
TEST_F(HostChannelQueue, AHostThatReadsAgainHearsTheNewestScoreAndEveryGameEnd) {
    constexpr uint32_t kScore = 1;
    constexpr uint32_t kOther = 2;
    const uint32_t kAlways = platform::HostChannel::kKeepAlways;
    auto message = [](uint32_t number, size_t records) {
        return std::vector<platform::HostRecord>(records, platform::HostRecord{1024, number, 0, 0});
    };
    auto send = [&](uint32_t number, size_t records, uint32_t kind) {
        const std::vector<platform::HostRecord> m = message(number, records);
        return mGame.SendMessage(m.data(), m.size(), kind);
    };
    uint32_t next = FillTheSocket();
    const uint32_t socketHeld = next;
    // The queue fills with plain records until a score finds no room.
    while (mGame.QueuedRecords() + 3 <= platform::HostChannel::kQueueRecords)
        ASSERT_TRUE(mGame.Send({1024, next++, 0, 0}));
    EXPECT_FALSE(send(1000, 3, kScore)) << "a host that is held back takes nothing at once";
    ASSERT_TRUE(mGame.GaveUpSending());
    ASSERT_EQ(Lines().size(), 1u);
    // While it does not read: plain records are dropped, a later score
    // stands for the earlier, a game's end and its score are all kept.
    EXPECT_FALSE(mGame.Send({1024, 1001, 0, 0}));
    EXPECT_FALSE(send(2000, 4, kAlways)); // a first game's end
    EXPECT_FALSE(send(1002, 3, kScore));
    EXPECT_FALSE(send(3000, 2, kOther));
    EXPECT_FALSE(send(3001, 2, kOther));
    EXPECT_FALSE(send(2001, 4, kAlways)); // a second game's end
    EXPECT_FALSE(send(1003, 3, kScore));
    EXPECT_EQ(Lines().size(), 1u) << "one line when it stops reading";

    // It reads again: what the socket held, the first queued record should
    // it have gone out in part (it goes on whole), then what was kept.
    std::vector<uint32_t> numbers = ReadAll();
    const uint32_t sent = socketHeld - 1;
    ASSERT_GE(numbers.size(), sent);
    for (uint32_t i = 0; i < sent; ++i)
        ASSERT_EQ(numbers[i], i);
    std::vector<uint32_t> kept(numbers.begin() + sent, numbers.end());
    if (!kept.empty() && kept.front() == sent)
        kept.erase(kept.begin());
    std::vector<uint32_t> expected;
    for (auto [number, records] :
         std::vector<std::pair<uint32_t, size_t>>{{2000, 4}, {3001, 2}, {2001, 4}, {1003, 3}})
        expected.insert(expected.end(), records, number);
    EXPECT_EQ(kept, expected);
    EXPECT_FALSE(mGame.GaveUpSending());
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_NE(Lines()[1].find("The host reads again: the game sends to it again"),
              std::string::npos)
        << Lines()[1];

    // Then the game sends as before.
    EXPECT_TRUE(send(1004, 3, kScore));
    EXPECT_TRUE(mGame.Send({1024, 4000, 0, 0}));
    EXPECT_EQ(ReadAll(), (std::vector<uint32_t>{1004, 1004, 1004, 4000}));
    EXPECT_EQ(Lines().size(), 2u);
}

// Game ends kept for a host that does not read are bounded too: the queue
// never holds more than its records, and the ones that found room go out.
TEST_F(HostChannelQueue, GameEndsKeptForAHostThatDoesNotReadAreBounded) {
    const uint32_t kAlways = platform::HostChannel::kKeepAlways;
    uint32_t next = FillTheSocket();
    const uint32_t socketHeld = next;
    while (mGame.QueuedRecords() < platform::HostChannel::kQueueRecords)
        ASSERT_TRUE(mGame.Send({1024, next++, 0, 0}));
    const std::vector<platform::HostRecord> end(4, platform::HostRecord{1024, 7777, 0, 0});
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(mGame.SendMessage(end.data(), end.size(), kAlways));
        ASSERT_LE(mGame.QueuedRecords(), platform::HostChannel::kQueueRecords);
    }
    std::vector<uint32_t> numbers = ReadAll();
    const size_t ends = static_cast<size_t>(std::count(numbers.begin(), numbers.end(), 7777u));
    EXPECT_EQ(ends % 4, 0u) << "every end whole";
    EXPECT_GE(ends / 4, platform::HostChannel::kQueueRecords / 4 - 1);
    EXPECT_LE(numbers.size(), socketHeld + 1 + platform::HostChannel::kQueueRecords);
    EXPECT_FALSE(mGame.GaveUpSending());
}

} // namespace
