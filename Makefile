# Front door: `make run` and `make test` work on a fresh Debian 12 machine.
# The builds are the presets of CMakePresets.json: default (build/), dev (build-dev/: Debug, warnings as errors),
# debug-asan (build-asan/), debug-tsan (build-tsan/), bench (build-bench/) and fuzz (build-fuzz/).
CMAKE_ARGS ?=
CTEST_ARGS ?=
BUILD_DIR := build
ASAN_DIR := build-asan
TSAN_DIR := build-tsan
FUZZ_DIR := build-fuzz
BENCH_DIR := build-bench

.PHONY: all deps test-deps configure build run test test-asan test-tsan check-format check-tidy translations install package fuzz bench clean

all: build

# What building and running needs; the tests' own packages (servers, Xvfb, Weston...) only for them.
deps:
	@./scripts/install-deps --run

test-deps:
	@./scripts/install-deps --test

$(BUILD_DIR)/build.ninja: | deps
	cmake --preset default $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build --preset default

run: build
	$(BUILD_DIR)/src/app/koulingban

test: test-deps build
	ctest --preset default $(CTEST_ARGS)

# The unit and widget tests in a Debug build under AddressSanitizer and UBSan: any report fails.
test-asan: test-deps
	[ -f $(ASAN_DIR)/build.ninja ] || cmake --preset debug-asan $(CMAKE_ARGS)
	cmake --build --preset debug-asan
	ctest --preset debug-asan $(CTEST_ARGS)

# The same tests in a Debug build under ThreadSanitizer: the worker threads and the UI thread.
test-tsan: test-deps
	[ -f $(TSAN_DIR)/build.ninja ] || cmake --preset debug-tsan $(CMAKE_ARGS)
	cmake --build --preset debug-tsan
	ctest --preset debug-tsan $(CTEST_ARGS)

# Every C++ source as .clang-format has it; changes nothing.
check-format: test-deps
	./scripts/check-format

# clang-tidy (.clang-tidy) over every source under src/ as the default build compiles it; changes nothing.
check-tidy: test-deps build
	./scripts/check-tidy $(BUILD_DIR)

# Refreshes translations/koulingban_zh_Hant.ts from every text under src/ (lupdate), then fills its new
# entries from their Simplified sources (opencc s2twp and translations/zh_Hant-overrides.tsv); the
# build compiles it. Entries already finished are kept.
translations: configure
	cmake --build --preset default --target update_translations
	./scripts/fill-translations

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: test-deps build
	cd $(BUILD_DIR) && cpack -G DEB

FUZZ_SECONDS ?= 60
fuzz:
	@./scripts/install-deps --fuzz
	[ -f $(FUZZ_DIR)/build.ninja ] || cmake --preset fuzz $(CMAKE_ARGS)
	cmake --build --preset fuzz
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/tests/fuzz/fuzz_update_document -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
		$(FUZZ_DIR)/corpus tests/fuzz/corpus
	mkdir -p $(FUZZ_DIR)/csv-corpus
	$(FUZZ_DIR)/tests/fuzz/fuzz_csv_import -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
		$(FUZZ_DIR)/csv-corpus tests/fuzz/csv-corpus
	mkdir -p $(FUZZ_DIR)/preference-corpus
	$(FUZZ_DIR)/tests/fuzz/fuzz_preference_file -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
		$(FUZZ_DIR)/preference-corpus tests/fuzz/preference-corpus
	mkdir -p $(FUZZ_DIR)/sound-corpus
	LSAN_OPTIONS=suppressions=tests/fuzz/sound-leaks.supp \
		$(FUZZ_DIR)/tests/fuzz/fuzz_sound_file -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
		$(FUZZ_DIR)/sound-corpus tests/fuzz/sound-corpus
	mkdir -p $(FUZZ_DIR)/sync-corpus
	$(FUZZ_DIR)/tests/fuzz/fuzz_sync_file -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
		$(FUZZ_DIR)/sync-corpus tests/fuzz/sync-corpus

# Measures the app against a bare Qt window; writes bench/RESULTS.md. BENCH_RUNS=3 for a quick run.
bench:
	@./scripts/install-deps --bench
	[ -f $(BENCH_DIR)/build.ninja ] || cmake --preset bench $(CMAKE_ARGS)
	cmake --build --preset bench
	./bench/run $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(BENCH_DIR)
