# Thin wrapper over CMake. `make test` and `make run` set up a fresh machine first.
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
FUZZ_SECONDS ?= 60

.PHONY: all deps run build package check-install test test-debian13 test-desktops bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVANE_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

# The Debian package of the release build for this Debian release:
# build/package/solvane_<version>-1~deb<release>_<arch>.deb.
package: build
	@rm -f build/package/*.deb
	@cpack --config build/CPackConfig.cmake -B build/package
	@rm -rf build/package/_CPack_Packages

# This release's package installed with apt into a fresh minimal root of the release, tried and removed
# (as root: it makes the root with debootstrap and enters it).
check-install: package
	@scripts/check-install build/package/solvane_*.deb

run: build
	@scripts/run build

# The non-GUI code is built with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	@cmake -S . -B build/test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSOLVANE_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build/test --output-on-failure -j $(JOBS)

# The whole suite and the package on Debian 13, in a Debian 13 root kept under build/debian13 (as root),
# from a fresh clone of the current commit; then that package installed as check-install does.
test-debian13:
	@scripts/test-debian13

# The desktop tests alone, with GNOME Shell and its AppIndicator extension installed first, so that none skips.
test-desktops: deps
	@scripts/install-deps debian-packages-desktops.txt
	@cmake -S . -B build/test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSOLVANE_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build/test --output-on-failure -R '^Desktop(SwayWaybar|GnomeAppIndicator|GnomeStock|GnomeLook|Plasma)$$'

bench: deps
	@cmake -S . -B build/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_GUI=ON -DSOLVANE_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@scripts/bench build/bench

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSOLVANE_TESTS=OFF -DSOLVANE_GUI=OFF -DSOLVANE_FUZZ=ON \
		-DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@scripts/fuzz build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
