// Loaded code given back: only executable, read-only, private mappings of a
// file without pages of their own; their pages leave the resident memory
// and come back from the file unchanged; a mapping holding a page of its own
// keeps it.

#include "platform/process/LoadedCode.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LoadedCodeTest, OnlyCleanExecutableMappingsOfFiles) {
    const struct {
        const char* permissions;
        const char* path;
        size_t privateDirtyKb;
        size_t anonymousKb;
        bool given;
    } cases[] = {
        {"r-xp", "/usr/lib/libexample.so", 0, 0, true},
        {"r-xp", "/usr/lib/libexample.so", 4, 0, false},
        {"r-xp", "/usr/lib/libexample.so", 0, 4, false},
        {"r--p", "/usr/lib/libexample.so", 0, 0, false},
        {"rw-p", "/usr/lib/libexample.so", 0, 0, false},
        {"rwxp", "/usr/lib/libexample.so", 0, 0, false},
        {"r-xs", "/usr/lib/libexample.so", 0, 0, false},
        {"r-xp", "[vdso]", 0, 0, false},
        {"r-xp", "", 0, 0, false},
        {"r-x", "/usr/lib/libexample.so", 0, 0, false},
    };
    for (const auto& c : cases) {
        platform::CodeMapping mapping;
        mapping.permissions = c.permissions;
        mapping.path = c.path;
        mapping.residentKb = 64;
        mapping.privateDirtyKb = c.privateDirtyKb;
        mapping.anonymousKb = c.anonymousKb;
        EXPECT_EQ(c.given, platform::MayGiveBack(mapping))
            << c.permissions << " " << c.path << " dirty " << c.privateDirtyKb << " anonymous "
            << c.anonymousKb;
    }
}

// The resident kB of the mapping that starts at that address, from smaps;
// -1 when there is none.
long ResidentKb(const void* start) {
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 &&
            line.find(':') > line.find(' ')) {
            inside = from == reinterpret_cast<uintptr_t>(start);
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            return std::atol(line.c_str() + 4);
        }
    }
    return -1;
}

// A file of known bytes in the working folder (a temporary folder may
// forbid executable mappings), mapped executable and private.
class MappedCodeTest : public ::testing::Test {
protected:
    static constexpr size_t kBytes = 4 * 1024 * 1024;

    void SetUp() override {
        mPath = fs::current_path() / ("loaded_code_test_" + std::to_string(getpid()) + ".bin");
        std::vector<uint8_t> bytes(kBytes);
        for (size_t i = 0; i < kBytes; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        std::ofstream(mPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(kBytes));
        mBytes = std::move(bytes);
        // Written out, as a library's file is: a page the system has not
        // written yet counts as dirty, and a dirty page is never given back.
        if (FILE* file = std::fopen(mPath.c_str(), "rb")) {
            fsync(fileno(file));
            std::fclose(file);
        }
    }

    void TearDown() override {
        if (mMapped && mMapped != MAP_FAILED)
            munmap(mMapped, kBytes);
        std::error_code ignored;
        fs::remove(mPath, ignored);
    }

    // Maps the file with the protection; false (the test skipped) where
    // the folder forbids executable mappings.
    bool Map(int protection) {
        FILE* file = std::fopen(mPath.c_str(), "rb");
        if (!file)
            return false;
        mMapped = mmap(nullptr, kBytes, protection, MAP_PRIVATE, fileno(file), 0);
        std::fclose(file);
        return mMapped != MAP_FAILED;
    }

    uint64_t TouchAll() const {
        const auto* bytes = static_cast<const volatile uint8_t*>(mMapped);
        uint64_t sum = 0;
        for (size_t i = 0; i < kBytes; i += 4096)
            sum += bytes[i];
        return sum;
    }

    bool SameAsFile() const {
        return std::equal(mBytes.begin(), mBytes.end(), static_cast<const uint8_t*>(mMapped));
    }

    fs::path mPath;
    std::vector<uint8_t> mBytes;
    void* mMapped = nullptr;
};

TEST_F(MappedCodeTest, PagesLeaveAndComeBackFromTheFile) {
    if (!Map(PROT_READ | PROT_EXEC))
        GTEST_SKIP() << "the working folder forbids executable mappings";
    TouchAll();
    ASSERT_GE(ResidentKb(mMapped), static_cast<long>(kBytes / 1024));
    const size_t given = platform::GiveBackLoadedCode();
    EXPECT_GE(given, kBytes);
    EXPECT_EQ(0, ResidentKb(mMapped));
    EXPECT_TRUE(SameAsFile());
    EXPECT_GE(ResidentKb(mMapped), static_cast<long>(kBytes / 1024));
}

TEST_F(MappedCodeTest, SmallMappingsAndDataAreLeft) {
    if (!Map(PROT_READ))
        GTEST_SKIP() << "the file does not map";
    TouchAll();
    const long before = ResidentKb(mMapped);
    ASSERT_GE(before, static_cast<long>(kBytes / 1024));
    platform::GiveBackLoadedCode();
    EXPECT_EQ(before, ResidentKb(mMapped));
}

TEST_F(MappedCodeTest, BelowTheMinimumIsLeft) {
    if (!Map(PROT_READ | PROT_EXEC))
        GTEST_SKIP() << "the working folder forbids executable mappings";
    TouchAll();
    const long before = ResidentKb(mMapped);
    ASSERT_GE(before, static_cast<long>(kBytes / 1024));
    platform::GiveBackLoadedCode(2 * kBytes);
    EXPECT_EQ(before, ResidentKb(mMapped));
}

TEST_F(MappedCodeTest, APageOfItsOwnIsKept) {
    if (!Map(PROT_READ | PROT_WRITE | PROT_EXEC))
        GTEST_SKIP() << "the working folder forbids executable mappings";
    TouchAll();
    static_cast<uint8_t*>(mMapped)[5000] = static_cast<uint8_t>(mBytes[5000] + 1);
    ASSERT_EQ(0, mprotect(mMapped, kBytes, PROT_READ | PROT_EXEC));
    const long before = ResidentKb(mMapped);
    platform::GiveBackLoadedCode();
    EXPECT_EQ(before, ResidentKb(mMapped));
    EXPECT_EQ(static_cast<uint8_t>(mBytes[5000] + 1), static_cast<uint8_t*>(mMapped)[5000]);
}

// The watch, played on a clock and readings of its own: it gives back at
// its first look, then only when the file pages have grown by the growth
// above the level they settled at a settle time after the last give-back.
TEST(LoadedCodeWatchTest, GivesBackAtTheFirstLookAndWhenGrownAboveTheSettledLevel) {
    constexpr size_t kMiB = 1u << 20;
    size_t resident = 0;
    int given = 0;
    platform::LoadedCodeWatch watch(
        {6 * kMiB, 1000, 2000}, [&resident] { return resident; },
        [&given] {
            ++given;
            return size_t{7};
        });
    const struct {
        uint64_t at;
        size_t residentMiB;
        int given;
        const char* why;
    } steps[] = {
        {0, 40, 1, "the first look gives back what the first frames compiled"},
        {500, 60, 1, "not a second look within the period"},
        {1000, 60, 1, "settling: no give-back before the settle time"},
        {2000, 20, 1, "settled at 20 MiB"},
        {2500, 40, 1, "not a look within the period"},
        {3000, 25, 1, "5 MiB above the level is under the growth"},
        {4000, 10, 1, "a fall lowers the level"},
        {5000, 16, 2, "6 MiB above the lowered level: given back"},
        {6000, 30, 2, "settling again"},
        {7000, 12, 2, "settled at 12 MiB"},
        {8000, 18, 3, "grown by the growth again"},
    };
    int before = 0;
    for (const auto& step : steps) {
        resident = step.residentMiB * kMiB;
        const size_t bytes = watch.Tick(step.at);
        EXPECT_EQ(step.given, given) << step.at << ": " << step.why;
        // The call that gave back returns what the give-back said.
        EXPECT_EQ(bytes, given > before ? size_t{7} : size_t{0}) << step.at;
        before = given;
    }
}

// The program's file pages read from the system: the program's own code
// at least, and never more than all it holds.
TEST(LoadedCodeWatchTest, ResidentFileBytesReadsThePages) {
    const size_t file = platform::ResidentFileBytes();
    EXPECT_GT(file, 0u);
    std::ifstream in("/proc/self/statm");
    size_t size = 0, resident = 0;
    ASSERT_TRUE(in >> size >> resident);
    EXPECT_LE(file, resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)));
}

} // namespace
