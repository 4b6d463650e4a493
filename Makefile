# Top-level entry points; CMake does the building. Every target that builds
# first runs .ci/install-deps with the packages it needs: as root the missing
# ones are installed with apt-get, otherwise it stops with the line to run.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
BENCH_BUILD ?= build-bench
BENCH_RUNS ?= 41
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
DEPS = bash .ci/install-deps

.PHONY: all build test demo asan test-asan fuzz-build fuzz bench install package clean

all: build

# The build folder is configured without the tests the first time `make` or
# `make demo` makes it, so neither needs GoogleTest; `make test` switches the
# tests on in the same folder (and they stay on there).
build:
	@$(DEPS) build
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROGSVM_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

test:
	@$(DEPS) test
	@grep -qx 'PROGSVM_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROGSVM_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@sh examples/demo.sh $(BUILD)

# Installs the two programs, their manual pages, the docs and the examples
# under PREFIX (staged under DESTDIR when it is given).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same files under /usr, its dependencies computed
# from the binaries; .ci/check-package then checks its file list.
package: build
	@$(DEPS) package
	cd $(BUILD) && cpack -G DEB
	bash .ci/check-package $(BUILD)

asan:
	@$(DEPS) test
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROGSVM_SANITIZE=ON -DPROGSVM_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# A sanitizer report ends the process with status 86, never with the 1 of
# an ordinary "Error:" exit, so no test can mistake one for the other. The
# programs keep what they load until the process ends, by design, so leak
# reports at exit are off here; the fuzz targets, which free everything
# between inputs, report leaks.
SANITIZER_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86

test-asan: asan
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets need clang and its fuzzer runtime; `make fuzz`
# seeds their corpora from the test cases (assembled with the regular
# build's progstool) and runs each target for FUZZ_SECONDS seconds. Findings land in $(FUZZ_BUILD)/findings/;
# docs/robustness.md says how to replay one.
fuzz-build:
	@$(DEPS) fuzz
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: build fuzz-build
	bash fuzz/run.sh $(BUILD) $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The benchmarks: a Release build of its own (-O3, never fast-math), then
# bench/run.py measures progsvm and lua5.4 side by side and prints the table.
# A benchmark only: no test depends on speed.
bench:
	@bash bench/install-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPROGSVM_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target progsvm progstool
	python3 bench/run.py --build $(BENCH_BUILD) --runs $(BENCH_RUNS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
