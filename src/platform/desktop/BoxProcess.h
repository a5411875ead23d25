#pragma once

#include <functional>
#include <string>

namespace platform {

// What a box shown in a process of its own came to.
struct BoxOutcome {
    enum class Ending {
        kAnswered, // the box was answered (answer)
        kNotShown, // it could not be shown (error)
        kStopped,  // the wait was stopped (a quit signal): the box was taken down
    };
    Ending ending = Ending::kNotShown;
    int answer = 0;
    std::string error;
};

// Shows a box in a child process made for it, so that nothing of the box
// outlives the program: the child dies with the program (and any process
// it starts in turn, such as the one a message box library forks for its
// window, dies with the child), it takes the default action of every
// signal, and it holds none of the program's files: not the
// single-instance name, not the log, and no output pipe (its standard
// streams are /dev/null). A launcher reading the program's output to its
// end is not held by the box.
//
// show runs in the child with the video system not started there; it
// gives the answer, or a negative number and the reason it could not show
// the box. The caller waits, asking stop every kStopLookMs; once stop says
// yes the child and what it started are ended at once.
//
// Call it only where nothing of the window system runs in this process:
// the child must not touch a connection it would share with the program.
BoxOutcome ShowBoxInChildProcess(const std::function<int(std::string& error)>& show,
                                 const std::function<bool()>& stop);
constexpr int kStopLookMs = 20;

// Where the box must stand in this process (a window of the game runs,
// and the message box library forks a process of its own for the box's
// window): while the guard stands, a process this program forks dies with
// it, takes the default action of every signal, has /dev/null for its
// standard streams and holds neither listening sockets (the
// single-instance name) nor files on disk (the lock, the log); pipes and
// connected sockets (its answer, its display) it keeps. One guard at a
// time, on the thread that shows the box.
class ForkedBoxGuard {
public:
    ForkedBoxGuard();
    ~ForkedBoxGuard();
    ForkedBoxGuard(const ForkedBoxGuard&) = delete;
    ForkedBoxGuard& operator=(const ForkedBoxGuard&) = delete;
};

} // namespace platform
