// The quest-map saver that the kill test stops (QuestSaver.h).
#include "QuestSaver.h"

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
