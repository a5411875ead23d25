#pragma once

#include <string>

namespace platform {

// Whether the file an open descriptor reads can be handed to the dynamic
// loader: an ELF shared object of this machine's class, byte order and
// architecture whose program headers, and every segment they name, lie
// inside the file. The loader maps segments as the headers say, and a page
// past the end of a cut-off file ends the process with SIGBUS the first
// time it is touched, so a file that fails this never reaches it. False
// with the reason otherwise. Reads at offsets; the file position stays.
bool CheckModuleImage(int fd, std::string& reason);

} // namespace platform
