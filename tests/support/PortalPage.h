#pragma once

// The hosting page of a game program that a check starts: a socket pair
// whose one end the program inherits and is told of ("-wnd=" and the
// descriptor in hexadecimal), the other end read as a page reads it, the
// 8-byte chunks joined up to their NUL into message texts, and codes sent
// back as a page sends them. Nothing here waits: Gather takes what has
// come.

#include "platform/host/HostChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace support {

// Joins one 8-byte chunk of a text the game posts to its page (the text's
// bytes in the record's two words, up to a NUL) to what came before it;
// a text that ends goes into texts.
inline void JoinPortalText(const platform::HostRecord& record, std::string& partial,
                           std::vector<std::string>& texts) {
    EXPECT_EQ(record.message, 0x0400u);
    const uint32_t words[2] = {record.wParam, record.lParam};
    for (uint32_t word : words) {
        for (int byte = 0; byte < 4; ++byte) {
            const char c = static_cast<char>((word >> (8 * byte)) & 0xFF);
            if (c == '\0') {
                texts.push_back(partial);
                partial.clear();
                return;
            }
            partial += c;
        }
    }
}

class PortalPage {
public:
    PortalPage() {
        int ends[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // The program keeps only its own end.
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        EXPECT_TRUE(mPage.Attach(ends[1]));
        mGameEnd = ends[0];
    }
    ~PortalPage() { ForgetGameEnd(); }
    PortalPage(const PortalPage&) = delete;
    PortalPage& operator=(const PortalPage&) = delete;

    // The program's switch that names its end.
    std::string WindowSwitch() const {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", mGameEnd);
        return std::string("-wnd=") + hex;
    }
    // The program has started with its end: the page's copy of it goes,
    // so that the page sees the program go.
    void ForgetGameEnd() {
        if (mGameEnd >= 0)
            close(mGameEnd);
        mGameEnd = -1;
    }

    // The page goes (its socket closes), as when a player closes the tab.
    void Close() { mPage.Close(); }

    // Takes the texts that have come whole.
    void Gather() {
        platform::HostRecord record;
        while (mPage.Receive(record, 0)) {
            JoinPortalText(record, mPartial, texts);
        }
    }
    // How many texts start with the prefix.
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& text : texts)
            n += text.rfind(prefix, 0) == 0;
        return n;
    }
    // The last text that starts with the prefix; empty when none.
    std::string Last(const std::string& prefix) const {
        for (auto text = texts.rbegin(); text != texts.rend(); ++text)
            if (text->rfind(prefix, 0) == 0)
                return *text;
        return std::string();
    }

    // A code as the page sends it.
    void Code(uint32_t code) {
        platform::HostRecord record;
        record.message = 0x0400;
        record.wParam = code;
        EXPECT_TRUE(mPage.Send(record));
    }

    // Every text in the order it came.
    std::vector<std::string> texts;

private:
    platform::HostChannel mPage;
    int mGameEnd = -1;
    std::string mPartial;
};

} // namespace support
