// The quest-map saver that the kill test stops (QuestSaver.h).
#include "QuestSaver.h"

#include <dlfcn.h>

#include <cstring>

// The saver's "gate-log": once set, an open of the log waits for good, as
// on a disk that hangs (every other open goes to the C library's).
extern "C" FILE* fopen(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
    constexpr char kLog[] = "/logfile.txt";
    const size_t length = path ? std::strlen(path) : 0;
    if (quest_saver::gLogOpensHang && length >= sizeof kLog - 1 &&
        std::strcmp(path + length - (sizeof kLog - 1), kLog) == 0) {
        quest_saver::gLogOpenHeld = true;
        for (;;)
            pause();
    }
    return real(path, mode);
}

// Under ThreadSanitizer: a quit signal's last resort ends the saver from
// its own thread while the main thread joins the store's writing thread,
// which may have finished by then; that thread is not leaked, the process
// ends by design.
extern "C" const char* __tsan_default_options() {
    return "report_thread_leaks=0";
}

int main(int argc, char** argv) {
    return quest_saver::RunQuestSaver(argc, argv);
}
