# Quelbrim: `make run` starts the calculator, `make test` runs the tests.
BUILD      ?= build
ASAN_BUILD ?= build-sanitize
GENERATOR  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test test-sanitize test-long bench bench-peers fuzz screenshot clean

all: build

deps:
	@./tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quelbrim

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long

test-long: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L long

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DQB_SANITIZE=ON -DQB_BENCH=OFF -DCMAKE_CXX_FLAGS=-O1

test-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'long|nosanitize'

bench: build
	./$(BUILD)/bench/quelbrim_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
