// The quest-map saver that the kill test stops (QuestSaver.h).
#include "QuestSaver.h"

int main(int argc, char** argv) {
    return quest_saver::RunQuestSaver(argc, argv);
}
