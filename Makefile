# Top-level driver. `make run` and `make test` install what is missing,
# build, and run the game or the tests.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
RELEASE_TEST_DIR := build/release-test
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan

.PHONY: all setup build run test release-test-build release-test memcheck bench fuzz tsan format clean

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	$(RELEASE_DIR)/corvalo $(ARGS)

# The sanitizer build's tests, then the same tests on the optimised build
# that players run (in a folder of its own, so that make run's build keeps
# its configuration). The leak checker of the sanitizer build stops every
# thread at exit from a tracer of its own, which now and then faulted while
# the GL driver's threads were stopped and failed a test that had passed:
# its tests keep the software rasteriser's four threads of before (the
# program starts two), and a test that fails runs once more. A test that
# fails for any other reason fails twice; the optimised build's tests run
# once, with the program's own thread count.
# A sanitizer report fails the run even where the repeat of its test
# passed: the address sanitizer and its leak checker write every report to
# a file of SANITIZER_REPORTS (the program's name and process number in its
# name), the undefined behaviour sanitizer's stand in ctest's log of every
# try, and scripts/sanitizer-reports.sh looks through both once the tests
# have run, printing each report's first lines. The leak checker's own
# fault at a program's end is printed there and not counted.
SANITIZER_REPORTS := $(abspath $(TEST_DIR))/sanitizer-reports
test: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DCORVALO_SANITIZE=ON -DCORVALO_WERROR=ON \
	  -DCORVALO_SHARED_LAYERS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	cd $(TEST_DIR) && LP_NUM_THREADS=4 CORVALO_SANITIZER_REPORTS=$(SANITIZER_REPORTS) \
	  ASAN_OPTIONS=log_path=$(SANITIZER_REPORTS)/report:log_exe_name=1 \
	  ctest --output-on-failure -j $(JOBS) --repeat until-pass:2; tests=$$?; \
	  cd $(CURDIR) && scripts/sanitizer-reports.sh $(SANITIZER_REPORTS) \
	    $(TEST_DIR)/Testing/Temporary/LastTest.log && exit $$tests; exit 1
	$(MAKE) --no-print-directory release-test

# The same optimised code as make run's build (RelWithDebInfo is -O2 -g
# -DNDEBUG); without the debug information, which no test reads and which
# would take gigabytes over some two hundred test programs.
release-test-build: setup
	cmake -S . -B $(RELEASE_TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
	  -DCORVALO_TESTS=ON -DCORVALO_WERROR=ON
	cmake --build $(RELEASE_TEST_DIR) -j $(JOBS)

release-test: release-test-build
	cd $(RELEASE_TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The script, window and engine tests of the optimised build under
# valgrind, which sees into the libraries the sanitizers do not instrument
# (the Lua library among them). Slow; not part of make test.
memcheck: release-test-build
	@scripts/setup.sh memcheck
	scripts/memcheck.sh $(RELEASE_TEST_DIR) $(JOBS) tests/framework/script tests/framework/ui tests/velk

# The optional reference programs (LÖVE for bench_quads) are installed here
# only; a bench whose reference is missing prints its own figure alone.
bench: build
	@scripts/setup.sh bench || echo "Optional benchmark packages not installed; benchmarks run without their references"
	@for b in $(RELEASE_DIR)/bench/*; do if [ -x "$$b" ] && [ -f "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

# libFuzzer targets; FUZZ_SECONDS bounds each run.
FUZZ_SECONDS ?= 60
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALO_TESTS=OFF -DCORVALO_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/tests/fuzz/fuzz_*; do \
	  name=$$(basename $$f); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "== $$name"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# Under ThreadSanitizer: the sound thread and the main thread together;
# the save store's writing thread with the main thread and with a thread
# that flushes it while the program ends; the quit signals' watcher, its
# last resort and the main thread. The sanitizer's own second of sleep at
# the process's end is left out: the signal tests time how soon it ends.
TSAN_TESTS := TSoundManager_test TSoundStream_test TSound_test TPrefsDB_test TPrefsDBCrash_test \
  ProcessControl_test QuestSaveSignal_test quest_saver corvalo_assets
tsan: setup
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DCORVALO_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 atexit_sleep_ms=0" ctest --output-on-failure -j $(JOBS) \
	  -R '^(SoundManager|Streams|SoundStream|Sounds|SoundSpec|TPrefsDBTest|TPrefsDBBackgroundTest|TPrefsDBCrash|QuitSignals|Signals/QuestSave(Signal|HungDisk))\.'

format:
	find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
