/*
 * Decides whether the SDL video driver that started may be used. A driver from the no-display list
 * is refused unless the SDL_VIDEODRIVER value names it, and any other driver is accepted. Names
 * are compared whole and without regard to case. The requested list is split on commas, with
 * spaces and tabs trimmed from each entry.
 */
#include "platform/window/VideoDriverChoice.h"

#include <strings.h>

#include <string_view>

namespace platform {

namespace {

constexpr const char* kDriversWithoutDisplay[] = {"offscreen", "dummy", "evdev"};

bool SameName(std::string_view a, std::string_view b) {
    // Checking the lengths first stops "dummy" from matching "dummy2". strncasecmp then reads
    // exactly that many bytes, so the views need no terminator.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    // For example, " x11\t" becomes "x11"; an entry of only blanks becomes empty.
    return text.substr(first, last - first + 1);
}

bool Requested(std::string_view driver, const char* requested) {
    if (!requested)
        return false;
    std::string_view list(requested);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // For the last entry find gives npos, and substr(0, npos) takes the rest. For example,
        // "x11, dummy" is checked as "x11" and then as "dummy".
        if (SameName(Trimmed(list.substr(0, comma)), driver))
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

bool IsDriverWithoutDisplay(const char* driver) {
    if (!driver)
        return false;
    for (const char* name : kDriversWithoutDisplay)
        if (SameName(driver, name))
            return true;
    return false;
}

std::string VideoDriverRefusal(const char* started, const char* requested) {
    if (!started)
        return "no video driver started";
    // An empty result means the driver is accepted.
    if (!IsDriverWithoutDisplay(started) || Requested(started, requested))
        return std::string();
    return std::string("no display could be opened (SDL fell back to its \"") + started +
           "\" driver, which shows nothing; it serves only where SDL_VIDEODRIVER names it)";
}

} // namespace platform
