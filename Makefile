# Thin wrapper around CMake. `make run` and `make test` are the two commands a
# newcomer needs; both install missing Debian packages first.
BUILD_DIR ?= build
PACKAGE_BUILD_DIR ?= build-package
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# Seconds each fuzzer runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_SECONDS ?= 300

.PHONY: all deps configure build run test checks unit-test sanitize-test memcheck fuzz-build \
        fuzz-smoke fuzz package lint clean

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

# The fast checks first (formatting, shell scripts), then every suite: unit,
# window and end-to-end tests, the same suites built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the core suite under valgrind, and a short run of
# each fuzzer over its seed corpus.
test: checks unit-test sanitize-test memcheck fuzz-smoke

# What keeps the tree clean and costs seconds: git's C++ files formatted as
# committed, git's shell scripts clean under shellcheck.
checks: deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	shellcheck -x $$(git ls-files '*.sh') .ci/run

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

# A Debian package of the tool: a Release build of the tool alone, in a build
# directory of its own, configured anew each time so that CMAKE_FLAGS (such as
# -DTALLYBROOK_HISCORES_HOST=...) always apply. Lookups go to the host fixed
# here, localhost unless CMAKE_FLAGS names another.
package: deps
	cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DTALLYBROOK_BUILD_TESTS=OFF -DTALLYBROOK_BUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS) --target package

# Formatting and static analysis (C++ and shell), clean on the tree.
lint: checks build
	run-clang-tidy -p $(BUILD_DIR) -j $(JOBS) -quiet '$(CURDIR)/(src|tests|tools|bench)/'

clean:
	rm -rf $(BUILD_DIR) $(PACKAGE_BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
