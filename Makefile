# Front door: `make run` and `make test` work on a fresh Debian 12 machine.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_ARGS ?=
CTEST_ARGS ?=

.PHONY: all deps configure build run test install package fuzz bench clean

all: build

deps:
	@./scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

run: build
	$(BUILD_DIR)/src/app/koulingban

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure $(CTEST_ARGS)

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@./scripts/install-deps --fuzz
	[ -f $(FUZZ_DIR)/build.ninja ] || CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOULINGBAN_FUZZ=ON
	cmake --build $(FUZZ_DIR) --target fuzz_update_document
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/tests/fuzz/fuzz_update_document -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
		$(FUZZ_DIR)/corpus tests/fuzz/corpus

# Measures the app against a bare Qt window; writes bench/RESULTS.md. BENCH_RUNS=3 for a quick run.
BENCH_DIR ?= build-bench
bench:
	@./scripts/install-deps --bench
	[ -f $(BENCH_DIR)/build.ninja ] || cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DKOULINGBAN_BENCH=ON $(CMAKE_ARGS)
	cmake --build $(BENCH_DIR) --target koulingban floor storebench driver sound-server
	./bench/run $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(BENCH_DIR)
