# Set-up, build and test on a fresh Debian machine.
#   make run                 installs what building needs, builds the executable,
#                            runs the demo on examples/
#   make run ARGS="filter input=my.vcf tag=PASS"
#   make install PREFIX=P    installs alleq, its manual page and bash completion
#                            under P (default /usr/local)
#   make deb                 builds the Debian package build/alleq_<version>_<arch>.deb
#   make test                installs the test tools too, builds everything, runs
#                            every test, then again under AddressSanitizer +
#                            UndefinedBehaviorSanitizer and the threading tests
#                            under ThreadSanitizer
#   make fuzz                builds the libFuzzer targets (clang) and runs each
#                            for FUZZ_SECONDS (60) under ASan + UBSan

JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
BUILD  ?= build
ASAN   ?= build-asan
TSAN   ?= build-tsan
ARGS   ?=
PREFIX ?= /usr/local
FUZZ   ?= build-libfuzzer
FUZZ_SECONDS ?= 60

.PHONY: all deps deps-run build build-run run install deb test test-release test-asan test-tsan bench fuzz clean

all: build

deps-run:
	@bash scripts/install-deps.sh run

deps:
	@bash scripts/install-deps.sh test

# A build folder made by `make run` leaves the tests out (no GoogleTest
# needed); `make build` and `make test` turn them on in the same folder.
$(BUILD)/CMakeCache.txt: | deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

build-run: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target alleq

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build-run
ifeq ($(strip $(ARGS)),)
	@bash examples/demo.sh $(BUILD)/alleq
else
	$(BUILD)/alleq $(ARGS)
endif

install: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target alleq alleq_docs
	cmake --install $(BUILD) --prefix "$(PREFIX)"

deb: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target alleq alleq_docs
	cd $(BUILD) && cpack -G DEB

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DALLEQ_SANITIZE=address
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=Debug -DALLEQ_SANITIZE=thread
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L threads

test: test-release test-asan test-tsan

bench: build
	bash bench/run.sh

fuzz: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DALLEQ_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets
	bash tests/fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ)
