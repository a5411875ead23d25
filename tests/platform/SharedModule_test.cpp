/*
 * Tests SharedModule's three ways in: by path, by an open descriptor and from bytes in memory. The
 * libraries come from this process itself, found through dladdr on std::cos and zlibVersion. They
 * are read whole or copied into folders made by mkdtemp and removed at the end. Descriptor leaks
 * are caught by counting /proc/self/fd before and after. Failures are checked for a non-empty
 * LastError, which the later tests also expect to begin with the file's name.
 */
#include "platform/modules/SharedModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace {

TEST(SharedModule, Load_MissingFile_FailsWithAReason) {
    platform::SharedModule module;
    // A path that does not exist fails, and FindSymbol then answers null.
    EXPECT_FALSE(module.Load("/nonexistent/folder/nblocale.so"));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_FALSE(module.LastError().empty());
    EXPECT_EQ(module.FindSymbol("nbCollate"), nullptr);
}

TEST(SharedModule, Load_SystemLibrary_FindsItsExports) {
    platform::SharedModule module;
    // A bare soname, found through the loader's search path rather than a folder.
    ASSERT_TRUE(module.Load("libm.so.6")) << module.LastError();
    EXPECT_TRUE(module.IsLoaded());
    EXPECT_NE(module.FindSymbol("cos"), nullptr);
    EXPECT_EQ(module.FindSymbol("no_such_export_here"), nullptr);
    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
    // After Unload, lookups give null rather than reaching into the unloaded library.
    EXPECT_EQ(module.FindSymbol("cos"), nullptr);
}

TEST(SharedModule, FailedLoad_LeavesNoEarlierModuleBehind) {
    platform::SharedModule module;
    ASSERT_TRUE(module.Load("libm.so.6")) << module.LastError();
    // A successful load leaves LastError empty.
    EXPECT_TRUE(module.LastError().empty());
    // The second load fails, and the module loaded before it must be gone rather than kept.
    EXPECT_FALSE(module.Load("/nonexistent/folder/nblocale.so"));
    EXPECT_FALSE(module.IsLoaded()) << "a failed load reports the earlier module as loaded";
    EXPECT_EQ(module.FindSymbol("cos"), nullptr);
    EXPECT_FALSE(module.LastError().empty());
}

TEST(SharedModule, Move_HandsTheModuleOver) {
    platform::SharedModule first;
    ASSERT_TRUE(first.Load("libm.so.6"));
    platform::SharedModule second(std::move(first));
    // The moved-from module no longer reports a library, so only one of the two owns it.
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_TRUE(second.IsLoaded());
    platform::SharedModule third;
    // Move assignment hands it over the same way.
    third = std::move(second);
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_NE(third.FindSymbol("cos"), nullptr);
}

// Open descriptors of this process.
size_t OpenFileCount() {
    size_t count = 0;
    // The iterator's own descriptor may be among the entries, equally on each call, so only the
    // difference between two counts means anything.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(SharedModule, LoadFromMemory_LoadsTheBytesOfALibrary) {
    Dl_info info{};
    // Taking the address through a typed pointer picks the double overload of std::cos.
    double (*cosine)(double) = std::cos;
    // dladdr gives the path of the library file that holds cos, which is then read whole.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
    std::ifstream in(info.dli_fname, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(bytes.empty()) << info.dli_fname;

    // Counted before the load, so any file LoadFromMemory opens for the bytes must be closed again
    // by Unload.
    size_t before = OpenFileCount();
    platform::SharedModule module;
    ASSERT_TRUE(module.LoadFromMemory(bytes.data(), bytes.size(), "maths")) << module.LastError();
    EXPECT_NE(module.FindSymbol("cos"), nullptr);
    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_EQ(OpenFileCount(), before) << "the in-memory file is closed with the module";
}

// The library file that holds a function of this program.
std::string LibraryOf(void* function) {
    Dl_info info{};
    // Empty when dladdr finds no library or no file name for the address.
    return dladdr(function, &info) != 0 && info.dli_fname ? info.dli_fname : "";
}

TEST(SharedModule, LoadOpenFile_LoadsTheFileThatWasOpenedNotWhatThePathNamesLater) {
    double (*cosine)(double) = std::cos;
    std::string maths = LibraryOf(reinterpret_cast<void*>(cosine));
    std::string zlib = LibraryOf(reinterpret_cast<void*>(&zlibVersion));
    ASSERT_FALSE(maths.empty());
    ASSERT_FALSE(zlib.empty());
    // mkdtemp replaces the X's in place, so folder holds the real path afterwards.
    char folder[] = "/tmp/corvalo-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::path checked = std::filesystem::path(folder) / "checked.nbmod";
    std::filesystem::path other = std::filesystem::path(folder) / "other.nbmod";
    std::filesystem::copy_file(maths, checked);
    std::filesystem::copy_file(zlib, other);

    size_t before = OpenFileCount();
    // Counted before open, so the descriptor handed to LoadOpenFile must be closed with the module
    // for the count to come back.
    int fd = open(checked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The name now leads to another library.
    std::filesystem::rename(other, checked);
    platform::SharedModule module;
    ASSERT_TRUE(module.LoadOpenFile(fd)) << module.LastError();
    EXPECT_NE(module.FindSymbol("cos"), nullptr);
    // The module holds the file the descriptor refers to, not the zlib copy the path now names.
    EXPECT_EQ(module.FindSymbol("zlibVersion"), nullptr);
    module.Unload();
    EXPECT_EQ(OpenFileCount(), before) << "the descriptor is closed with the module";

    platform::SharedModule none;
    // An invalid descriptor fails and leaves a reason.
    EXPECT_FALSE(none.LoadOpenFile(-1));
    EXPECT_FALSE(none.LastError().empty());
    std::filesystem::remove_all(folder);
}

TEST(SharedModule, LoadFromMemory_BytesThatAreNoLibrary_FailAndKeepNothingOpen) {
    size_t before = OpenFileCount();
    platform::SharedModule module;
    const char bytes[] = "not a library";
    // sizeof includes the terminating zero, so the text and its null are passed.
    EXPECT_FALSE(module.LoadFromMemory(bytes, sizeof bytes, "text"));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_FALSE(module.LastError().empty());
    // Even a refused load from memory must leave no file open.
    EXPECT_EQ(OpenFileCount(), before);
}

// A cut-off or damaged library is refused before the loader maps it (a cut
// one would end the process with SIGBUS), and the reason names the file.
TEST(SharedModule, UnusableFiles_AreRefusedBeforeLoadingAndNamed) {
    double (*cosine)(double) = std::cos;
    std::ifstream in(LibraryOf(reinterpret_cast<void*>(cosine)), std::ios::binary);
    const std::string library(std::istreambuf_iterator<char>(in), {});
    // More than 3000 bytes, so the 3000-byte cut below really shortens the file.
    ASSERT_GT(library.size(), 3000u);
    std::string wrongMachine = library;
    wrongMachine[18] = static_cast<char>(wrongMachine[18] ^ 0x40); // e_machine
    std::string segmentPastTheEnd = library;
    {
        // The first program header's file size, made to reach past the end.
        uint64_t phoff = 0;
        // In the 64-bit ELF header, offset 32 holds the offset of the program header table.
        std::memcpy(&phoff, segmentPastTheEnd.data() + 32, sizeof phoff);
        const uint64_t huge = segmentPastTheEnd.size() + 1;
        // Offset 32 within a 64-bit program header is the segment's file size, set here one byte
        // past the whole file.
        std::memcpy(segmentPastTheEnd.data() + phoff + 32, &huge, sizeof huge);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut short", library.substr(0, 3000), "it is cut short"},
        {"header only", library.substr(0, 40), "it is too short to be a module"},
        {"empty", "", "it is too short to be a module"},
        {"text", std::string(200, 'x'), "it is not a shared library (no ELF header)"},
        {"another machine", wrongMachine, "it is built for another kind of machine"},
        {"segment past the end", segmentPastTheEnd, "it is cut short"},
    };
    char folder[] = "/tmp/corvalo-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Each case is written to the same path and tried three ways: by path, by a descriptor opened
    // on it, and from memory under another name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(folder) + "/bad.nbmod";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        platform::SharedModule byPath;
        EXPECT_FALSE(byPath.Load(path));
        // The reason must start the message, after the path and a colon.
        EXPECT_EQ(byPath.LastError().rfind(path + ": " + c.reason, 0), 0u) << byPath.LastError();

        const size_t before = OpenFileCount();
        platform::SharedModule byFile;
        // The descriptor is opened inline and handed over; the count check below shows that a
        // refused load still closes it.
        EXPECT_FALSE(byFile.LoadOpenFile(open(path.c_str(), O_RDONLY | O_CLOEXEC), path));
        EXPECT_EQ(byFile.LastError().rfind(path + ": " + c.reason, 0), 0u) << byFile.LastError();
        EXPECT_EQ(OpenFileCount(), before);

        platform::SharedModule fromMemory;
        // From memory, the message is prefixed with the name passed in.
        EXPECT_FALSE(fromMemory.LoadFromMemory(c.bytes.data(), c.bytes.size(), "packed.nbmod"));
        EXPECT_EQ(fromMemory.LastError().rfind(std::string("packed.nbmod: ") + c.reason, 0), 0u)
            << fromMemory.LastError();
    }
    std::filesystem::remove_all(folder);
}

// What the loader itself refuses is told with the file's name, not the
// descriptor path it was loaded through.
TEST(SharedModule, LoaderErrors_NameTheFileNotItsDescriptor) {
    double (*cosine)(double) = std::cos;
    std::ifstream in(LibraryOf(reinterpret_cast<void*>(cosine)), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A loadable segment whose offset no longer matches its address in the
    // page: inside the file, so only the loader finds fault with it.
    uint64_t phoff = 0;
    uint16_t count = 0;
    // Offset 32 of the ELF header holds the program header table offset, and offset 56 the number
    // of program headers.
    std::memcpy(&phoff, bytes.data() + 32, sizeof phoff);
    std::memcpy(&count, bytes.data() + 56, sizeof count);
    bool moved = false;
    for (uint16_t at = 0; at < count && !moved; ++at) {
        // Each 64-bit program header is 56 bytes long, with its type at offset 0 and its file
        // offset at 8.
        char* header = bytes.data() + phoff + at * 56u;
        uint32_t type = 0;
        uint64_t offset = 0;
        std::memcpy(&type, header, sizeof type);
        std::memcpy(&offset, header + 8, sizeof offset);
        // Type 1 is a loadable segment; moved stops the loop after the first change.
        if (type == 1 && offset != 0) { // a loadable segment after the first
            ++offset;
            std::memcpy(header + 8, &offset, sizeof offset);
            moved = true;
        }
    }
    // Fails the test if the library has no loadable segment beyond offset 0 to move.
    ASSERT_TRUE(moved);
    char folder[] = "/tmp/corvalo-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/shifted.nbmod";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    platform::SharedModule module;
    EXPECT_FALSE(module.LoadOpenFile(open(path.c_str(), O_RDONLY | O_CLOEXEC), path));
    EXPECT_EQ(module.LastError().rfind(path + ": ", 0), 0u) << module.LastError();
    // The message must name the file, never a /proc/self/fd/ path.
    EXPECT_EQ(module.LastError().find("/proc/self/fd/"), std::string::npos) << module.LastError();
    std::filesystem::remove_all(folder);
}

} // namespace
