/*
 * Supplies the three hooks that the platform's quit-signal watcher calls when a signal has to end
 * the game, and SetQuitSignalSaves installs them together with the bounds. The last resort logs
 * why it runs, then asks TPrefsDB to flush every save. The notice and the give-up only report,
 * using TPrefsDB::DescribeUnwritten to name the saves still waiting. Every line goes out through
 * LogWithoutWaitingPrintf, so none of the hooks blocks on the log.
 */
#include "framework/app/QuitSignalSaves.h"

#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsDB.h"

bool WriteSavesBeforeTheEnd(const platform::QuitSignalEnding& ending) {
    // The switch only chooses the log line. Each case breaks out to the same flush below, so every
    // reason ends up writing the saves.
    switch (ending.why) {
    case platform::QuitSignalEnd::kQuitNotTaken:
        LogWithoutWaitingPrintf(
            "The game did not get to its quit within %u ms of the signal; it ends "
            "once its saves are written",
            ending.boundMs);
        break;
    case platform::QuitSignalEnd::kShutDownNotDone:
        LogWithoutWaitingPrintf(
            "The game did not finish its shut down within %u ms of taking the quit "
            "(%u ms after the signal); it ends once its saves are written",
            ending.boundMs, ending.sinceSignalMs);
        break;
    case platform::QuitSignalEnd::kAnotherSignal:
        LogWithoutWaitingPrintf(
            "Another signal came %u ms after the first, %s; the game ends once its "
            "saves are written",
            ending.sinceSignalMs,
            ending.quitTaken ? "during the shut down" : "before the quit was taken");
        break;
    }
    // FlushAll's result becomes the last resort's answer to the watcher. True means every save is
    // in the file; false goes on to name what is missing.
    if (TPrefsDB::FlushAll()) {
        LogWithoutWaitingPrintf("The saves are written; the game ends");
        return true;
    }
    const TString waiting = TPrefsDB::DescribeUnwritten();
    // An empty description falls back to "see above", pointing at whatever the flush itself
    // logged.
    LogWithoutWaitingPrintf("Some saves could not be written (not written: %s); the game ends",
                            waiting.IsEmpty() ? "see above" : waiting.CStr());
    return false;
}

bool SayTheSavesWaitForTheDisk(uint32_t sinceSignalMs) {
    const TString waiting = TPrefsDB::DescribeUnwritten();
    // Nothing is logged while no save waits. The true result is given only after the line is
    // written, which is how the watcher learns the notice was shown.
    if (waiting.IsEmpty())
        return false;
    LogWithoutWaitingPrintf(
        "The game has waited %u ms since the signal for the disk to take its saves "
        "(%s); another signal ends it at once, without them",
        sinceSignalMs, waiting.CStr());
    return true;
}

void SayWhatTheDiskDidNotTake(const platform::QuitSignalGivingUp& givingUp) {
    const TString waiting = TPrefsDB::DescribeUnwritten();
    // The same ending text is used for both give-up reasons, so the log always says whether the
    // file is complete or which saves it lacks.
    const TString lost =
        waiting.IsEmpty()
            ? TString("every save is in the file")
            : TString::Format("not written: %s; the file keeps the saves the disk took, whole",
                              waiting.CStr());
    switch (givingUp.why) {
    case platform::QuitSignalGiveUp::kAnotherSignal:
        LogWithoutWaitingPrintf(
            "Another signal came %u ms after the first while the game waited for the "
            "disk; it ends at once (%s)",
            givingUp.sinceSignalMs, lost.CStr());
        break;
    case platform::QuitSignalGiveUp::kBound:
        LogWithoutWaitingPrintf(
            "The disk has taken nothing of the saves for %u ms (%u ms since the "
            "signal), its bound; the game ends at once (%s)",
            givingUp.sinceProgressMs, givingUp.sinceSignalMs, lost.CStr());
        break;
    }
}

void SetQuitSignalSaves(uint32_t boundMs, uint32_t noticeMs, uint32_t diskBoundMs) {
    platform::SetQuitSignalBound(boundMs);
    platform::SetQuitSignalLastResort(&WriteSavesBeforeTheEnd);
    platform::QuitSignalDiskWait wait;
    wait.notice = &SayTheSavesWaitForTheDisk;
    wait.giveUp = &SayWhatTheDiskDidNotTake;
    // The notice delay and the disk bound are separate values; both default to the platform
    // constants declared in the header.
    wait.noticeMs = noticeMs;
    wait.boundMs = diskBoundMs;
    platform::SetQuitSignalDiskWait(wait);
}
