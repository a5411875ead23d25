#pragma once

#include <string>

namespace platform {

// Whether the video driver that started may serve the program. Where no
// display answers, SDL goes on down its list to drivers that show nothing
// ("offscreen", "dummy", "evdev"): a game started there would run unseen
// for ever and hold the single-instance name. Such a driver serves only a
// run that asked for it by name (SDL_VIDEODRIVER, a comma-separated list,
// compared without regard to case); any driver with a display (x11,
// wayland, KMSDRM) serves whether asked for or not.
//
// started is SDL_GetCurrentVideoDriver()'s name, requested the value of
// SDL_VIDEODRIVER (null when unset). Gives "" when the driver serves, else
// the reason it does not, to follow "Cannot start the video system: ".
std::string VideoDriverRefusal(const char* started, const char* requested);

// Whether the driver shows nothing on any screen.
bool IsDriverWithoutDisplay(const char* driver);

} // namespace platform
