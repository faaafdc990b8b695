# Thin wrapper around CMake. `make run` and `make test` are the two commands a
# newcomer needs; both install missing Debian packages first.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# Seconds each fuzzer runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_SECONDS ?= 300

.PHONY: all deps configure build run test unit-test sanitize-test memcheck fuzz-build fuzz-smoke \
        fuzz package lint clean

# The steps share build directories and the end-to-end tests share a display
# lock that holds only within one ctest run: one step at a time.
.NOTPARALLEL:

all: build

deps:
	@./tools/scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./tools/scripts/run-demo.sh $(BUILD_DIR)

# Every suite: unit, window and end-to-end tests, then the same suites built with
# AddressSanitizer and UndefinedBehaviorSanitizer, the core suite under valgrind,
# and a short run of each fuzzer over its seed corpus.
test: unit-test sanitize-test memcheck fuzz-smoke

unit-test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD_DIR)/build.ninja:
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DTALLYBROOK_SANITIZE=ON \
	    -DTALLYBROOK_BUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)

sanitize-test: deps $(ASAN_BUILD_DIR)/build.ninja
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	./tools/sanitize/run-asan-tests.sh $(ASAN_BUILD_DIR)

memcheck: build
	./tools/sanitize/run-memcheck.sh $(BUILD_DIR)

$(FUZZ_BUILD_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DTALLYBROOK_BUILD_GUI=OFF \
	    -DTALLYBROOK_BUILD_TESTS=OFF -DTALLYBROOK_BUILD_BENCHMARKS=OFF -DTALLYBROOK_BUILD_FUZZERS=ON

fuzz-build: deps $(FUZZ_BUILD_DIR)/build.ninja
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_extraction fuzz_receive

fuzz-smoke: fuzz-build
	./fuzz/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	./fuzz/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# A Debian package of the tool, written into the build directory.
package: build
	cmake --build $(BUILD_DIR) --target package

# Formatting and static analysis (C++ and shell), clean on the tree.
lint: build
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	run-clang-tidy -p $(BUILD_DIR) -j $(JOBS) -quiet '$(CURDIR)/(src|tests|tools|bench)/'
	shellcheck -x $$(git ls-files '*.sh') .ci/run

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
