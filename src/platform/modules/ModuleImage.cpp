/*
 * Checks a file before it is given to the dynamic loader: it must be an ELF shared object of this
 * build's class, byte order and architecture, and its program headers and each segment's file
 * bytes must lie within the file's size. The build's own values are fixed at compile time, ReadAt
 * does the reading and Inside the bounds checks. Each failed test returns false with a reason in
 * words.
 */
#include "platform/modules/ModuleImage.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The ELF class of this program's own objects.
#if __SIZEOF_POINTER__ == 8
constexpr unsigned char kOwnClass = ELFCLASS64;
#else
constexpr unsigned char kOwnClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kOwnByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kOwnByteOrder = ELFDATA2MSB;
#endif

#if defined(__x86_64__)
constexpr uint16_t kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kOwnMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kOwnMachine = EM_ARM;
#else
#error "the machine's ELF architecture is not named here"
#endif

// Reads exactly size bytes at offset with pread, retrying on EINTR and going on after short reads.
// A read error, or end of file before size is reached, gives false, and the file position is left
// as it was.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    char* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// start + length lies within size, without overflowing.
bool Inside(uint64_t start, uint64_t length, uint64_t size) {
    // Subtracting instead of adding cannot overflow. For start 10, length UINT64_MAX and size 100,
    // the first test passes but length exceeds 90, so the result is false, where start + length
    // would have wrapped to 9 and passed.
    return start <= size && length <= size - start;
}

} // namespace

bool CheckModuleImage(int fd, std::string& reason) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        reason = std::string("it cannot be examined: ") + std::strerror(errno);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    ElfW(Ehdr) header;
    // The size test keeps a short file from being read at all; a read that still fails, as when
    // the file shrank meanwhile, gets the same reason.
    if (size < sizeof header || !ReadAt(fd, &header, sizeof header, 0)) {
        reason = "it is too short to be a module (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        reason = "it is not a shared library (no ELF header)";
        return false;
    }
    if (header.e_ident[EI_CLASS] != kOwnClass || header.e_ident[EI_DATA] != kOwnByteOrder ||
        header.e_machine != kOwnMachine) {
        reason = "it is built for another kind of machine";
        return false;
    }
    if (header.e_type != ET_DYN) {
        reason = "it is not a shared library (ELF type " + std::to_string(header.e_type) + ")";
        return false;
    }
    // The entry size must equal this build's Phdr, since the headers are read straight into that
    // struct. The count times the size is formed in 64 bits, so it cannot wrap before Inside
    // checks it.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        !Inside(header.e_phoff, uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), size)) {
        reason = "its program headers do not lie inside its " + std::to_string(size) + " bytes";
        return false;
    }
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff)) {
        reason = "its program headers cannot be read";
        return false;
    }
    bool loadable = false;
    for (const ElfW(Phdr) & segment : segments) {
        // Unused entries name no bytes of the file and are skipped.
        if (segment.p_type == PT_NULL)
            continue;
        if (!Inside(segment.p_offset, segment.p_filesz, size)) {
            reason = "it is cut short: a segment ends at byte " +
                     std::to_string(uint64_t{segment.p_offset} + segment.p_filesz) +
                     " of a file of " + std::to_string(size) + " bytes";
            return false;
        }
        // Every other segment, not only PT_LOAD, must lie inside the file, and at least one
        // PT_LOAD must be present.
        loadable = loadable || segment.p_type == PT_LOAD;
    }
    if (!loadable) {
        reason = "it holds nothing to load";
        return false;
    }
    return true;
}

} // namespace platform
