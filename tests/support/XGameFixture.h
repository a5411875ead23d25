#pragma once

#include "support/XPicture.h"
#include "support/XProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace support {

// What every check of the game's own window needs, whoever drives it: the
// game's environment on the X server, its user folder, log and board
// trace, where its 1024 x 768 picture stands in the window (mWindow, found
// by the fixture that starts the game), the window's pictures brought back
// to that size, the profile store and the sanitizers' silence.
class XGameFixture : public XProgramFixture {
protected:
    void SetUp() override {
        XProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseGameEnvironment();
        setenv("CORVALO_BOARD_TRACE", TracePath().c_str(), 1);
    }

    std::string UserFolder() const {
        return (mRoot.Path() / "data" / "Halvenmark" / "Corvalo").string();
    }
    std::string TracePath() const { return (mRoot.Path() / "board.txt").string(); }

    PictureFit Fit() const { return FitOfWindow(mWindow); }
    // The window's picture into path, brought back to the game's 1024 x 768.
    // A game that has ended has no window to take: the capture fails with
    // the reason, and no picture is made.
    void CaptureInto(const std::string& path) const {
        const std::string why = WhyNothingMoreComes();
        if (!why.empty()) {
            ADD_FAILURE() << "no picture " << path << ": " << why;
            return;
        }
        CaptureWindow(mWindow, path);
    }

    // What the profile store holds for a key of a player; false, with what
    // the store's tool said, when it holds nothing.
    bool ReadStored(const std::string& key, int player, std::string& value) const {
        std::string said;
        EXPECT_EQ(RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "get",
                              key, std::to_string(player)},
                             &said),
                  0)
            << said;
        std::smatch m;
        const std::regex stored("value: \"([^\"]*)\"");
        const bool found = std::regex_search(said, m, stored);
        value = found ? m[1].str() : said;
        return found;
    }
    // Sets a key of a player in the profile store; the store's tool's exit
    // code, and what it said.
    int WriteStored(const std::string& key, const std::string& value, int player,
                    std::string& said) const {
        return RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "set", key,
                           value, std::to_string(player)},
                          &said);
    }

    // Nothing reported by the sanitizers.
    void CheckSanitizersQuiet() const {
        const std::string errors = Errors();
        EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    }

    // How often the game has said the line: in its log, or, in a hosted run
    // that keeps none, on its standard error (where the lines go that must
    // be seen all the same).
    size_t Said(const std::string& line) const {
        return Occurrences(access(LogPath().c_str(), F_OK) == 0 ? Log() : Errors(), line);
    }

    // A cut-scene played through as a player reads it: at each stop the
    // game reports ("Cut-scene \"NAME\" waits at a stop", the stopsBefore-th
    // and after), one Space (`space`), which takes it on to its next stop
    // or to its end (`ended`: its window has closed). A Space the scene took
    // at a stop that got no answer is the game's fault: the check fails,
    // naming the cut-scene and the time waited, and presses nothing more.
    // `keepFocus` is called while it waits (the game stands still while its
    // window is not the active one).
    template <typename Ended, typename Space, typename KeepFocus>
    bool SpaceThroughCutscene(const std::string& name, size_t stopsBefore, Ended ended, Space space,
                              KeepFocus keepFocus) {
        const std::string stop = "Cut-scene \"" + name + "\" waits at a stop";
        const auto waitFor = [&](size_t stops, const std::string& what) {
            const XClock::time_point start = XClock::now();
            for (std::string why = WhyNothingMoreComes(); !ended() && Said(stop) < stops;
                 why = WhyNothingMoreComes()) {
                if (!why.empty()) {
                    ADD_FAILURE() << what << ": " << why;
                    return false;
                }
                if (XClock::now() - start > kXOutputWait) {
                    ADD_FAILURE() << what << " in "
                                  << std::chrono::duration_cast<std::chrono::seconds>(
                                         XClock::now() - start)
                                         .count()
                                  << " s\n"
                                  << Log() << Errors();
                    return false;
                }
                keepFocus();
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
            return true;
        };
        const std::string scene = "the cut-scene \"" + name + "\"";
        if (!waitFor(stopsBefore + 1, scene + " reached neither a stop nor its end"))
            return false;
        for (size_t stops = stopsBefore + 1; !ended(); ++stops) {
            space();
            if (::testing::Test::HasFatalFailure())
                return false;
            if (!waitFor(stops + 1, "one Space at stop " + std::to_string(stops - stopsBefore) +
                                        " of " + scene +
                                        " got no answer (neither its next stop nor its end)"))
                return false;
        }
        return true;
    }

    // xdotool, given at most ten seconds: a check must not hang on it.
    static int Hand(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"timeout", "10", "xdotool"});
        return RunProgram(arguments);
    }
    // The pointer moved to each place of the game's picture in turn, and
    // clicked there, in one run of xdotool (a player's quick hand on a
    // board that does not wait). Each move waits until the server has
    // moved the pointer; one that would not move it (xdotool would wait
    // for ever) goes a pixel aside.
    void ClickEach(const PictureFit& fit, const std::vector<std::pair<int, int>>& places,
                   bool click = true) {
        std::vector<std::string> arguments;
        for (const auto& place : places) {
            std::pair<int, int> screen = OnScreen(fit, place.first, place.second);
            if (screen == mPointer)
                screen.first += screen.first > fit.left ? -1 : 1;
            mPointer = screen;
            for (const std::string& word :
                 {std::string("mousemove"), std::string("--window"), mWindow, std::string("--sync"),
                  std::to_string(screen.first), std::to_string(screen.second)})
                arguments.push_back(word);
            if (click) {
                arguments.push_back("click");
                arguments.push_back("1");
            }
        }
        ASSERT_EQ(Hand(arguments), 0);
    }

    std::string mWindow;
    // Where the last move left the pointer, in the window.
    std::pair<int, int> mPointer{-1, -1};
};

} // namespace support
