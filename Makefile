# Thin wrapper around the CMake presets (CMakePresets.json). `make run` and
# `make test` are the two commands a newcomer needs; each installs the Debian
# packages it needs first (tools/scripts/install-deps.sh).
BUILD_DIR ?= build
RELEASE_BUILD_DIR ?= build-release
PACKAGE_BUILD_DIR ?= build-package
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
# Where the end-to-end test's nginx is unpacked (tests/e2e reads it from here).
NGINX_DIR := build-nginx
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# Seconds each fuzzer runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_SECONDS ?= 300

# Each word of CMAKE_FLAGS quoted for the shell, so that a list value such as
# -DCMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS=OWNER_READ;OWNER_WRITE reaches
# CMake whole.
QUOTED_CMAKE_FLAGS = $(foreach Flag,$(CMAKE_FLAGS),'$(subst ','\'',$(Flag))')

.PHONY: all run-check run-deps test-deps package-deps configure build run test checks unit-test \
        release-build sanitize-test memcheck fuzz-build fuzz-smoke fuzz package lint clean

# The steps share build directories and the end-to-end tests share a display
# lock that holds only within one ctest run: one step at a time.
.NOTPARALLEL:

all: build

run-deps:
	@./tools/scripts/install-deps.sh run

package-deps:
	@./tools/scripts/install-deps.sh package

test-deps:
	@./tools/scripts/install-deps.sh test
	@./tools/scripts/unpack-nginx.sh $(NGINX_DIR)

# The build folder from the default preset: configured when it has no build
# yet, and again whenever CMAKE_FLAGS is given, so that the flags apply to an
# existing build too (they stay in its cache).
configure:
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ -n '$(strip $(subst ','\'',$(CMAKE_FLAGS)))' ]; then \
	    echo "cmake --preset default -B $(BUILD_DIR) $(CMAKE_FLAGS)"; \
	    cmake --preset default -B $(BUILD_DIR) $(QUOTED_CMAKE_FLAGS); \
	fi

build: test-deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# What can refuse a demo (no display, a build for another host) is checked
# before anything is installed or built; then only the tool and the sample
# service are built. `make test` goes on from the same build folder.
run-check:
	@./tools/scripts/run-demo.sh --check $(BUILD_DIR)

run: run-check run-deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tallybrook tallybrook-sample-server
	@./tools/scripts/run-demo.sh $(BUILD_DIR)

# The fast checks first (formatting, shell scripts), then every suite: unit,
# window and end-to-end tests; a Release build of everything with the tests,
# as distributions build it; the same suites built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the core suite under valgrind; and a short run of
# each fuzzer over its seed corpus.
test: home-snapshot checks unit-test release-build sanitize-test memcheck fuzz-smoke home-check

# The user's HOME is listed before the first step and compared after the last:
# nothing of the run may land there (tests/scripts/home-listing.sh).
HOME_LISTING := $(BUILD_DIR)/home-before-test.txt
.PHONY: home-snapshot home-check
home-snapshot:
	@./tests/scripts/home-listing.sh snapshot $(HOME_LISTING)

home-check:
	@./tests/scripts/home-listing.sh check $(HOME_LISTING)

# What keeps the tree clean and costs seconds: git's C++ files formatted as
# committed, git's shell scripts clean under shellcheck.
checks: test-deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	shellcheck -x $$(git ls-files '*.sh') .ci/run

# Configured again every time: a folder that `make run` configured before the
# test packages were there finds GoogleTest now.
unit-test: test-deps
	cmake --preset default -B $(BUILD_DIR) $(QUOTED_CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

release-build: test-deps
	cmake --preset release -B $(RELEASE_BUILD_DIR) $(QUOTED_CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS)

sanitize-test: test-deps
	cmake --preset asan -B $(ASAN_BUILD_DIR) $(QUOTED_CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	./tools/sanitize/run-asan-tests.sh $(ASAN_BUILD_DIR)

memcheck: build
	./tools/sanitize/run-memcheck.sh $(BUILD_DIR)

fuzz-build: test-deps
	cmake --preset fuzz -B $(FUZZ_BUILD_DIR)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_extraction fuzz_receive

fuzz-smoke: fuzz-build
	./fuzz/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	./fuzz/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# A Debian package of the tool: a Release build of the tool alone, in a build
# directory of its own, configured from an empty cache each time so that only
# this run's CMAKE_FLAGS (such as -DTALLYBROOK_HISCORES_HOST=...) apply.
# Lookups go to the host fixed here, localhost unless CMAKE_FLAGS names
# another. Equal sources give an equal package (packaging/PackageTimes.cmake).
package: package-deps
	cmake --preset package --fresh -B $(PACKAGE_BUILD_DIR) $(QUOTED_CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS) --target package

# Formatting and static analysis (C++ and shell), clean on the tree.
lint: checks build
	run-clang-tidy -p $(BUILD_DIR) -j $(JOBS) -quiet '$(CURDIR)/(src|tests|tools|bench)/'

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_BUILD_DIR) $(PACKAGE_BUILD_DIR) $(ASAN_BUILD_DIR) \
	    $(FUZZ_BUILD_DIR) $(NGINX_DIR)
