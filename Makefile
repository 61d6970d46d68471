# Quelbrim: `make run` starts the calculator, `make test` runs the tests.
BUILD      ?= build
ASAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_FAST_BUILD ?= build-fuzz-fast
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 60
FUZZ_JOBS  ?= $(shell nproc)
COV_BUILD  ?= build-coverage
VALGRIND_BUILD ?= build-valgrind
GENERATOR  := -G Ninja
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build docs package run test test-sanitize test-tsan test-long test-valgrind bench bench-peers fuzz fuzz-ci fuzz-build fuzz-build-fast fuzz-campaign fuzz-campaign-fast fuzz-coverage screenshot clean

all: build

deps:
	@./tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Writes docs/commands.md and the man page's command section from the
# command reference (commands/command_reference.cc).
docs: configure
	cmake --build $(BUILD) -j $(JOBS) --target docs

# A Debian package of the programs, the man page, the desktop entry, the
# icon and the AppStream metadata, in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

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

# Under ThreadSanitizer: the window logic's tests and the line runner's (the
# window runs lines on a thread of their own), and the limb kernels and the
# record routines with worker threads (the thread tests, the short-factor
# product's shares, the spelling of long numbers in shares, the linear
# kernels' and the packed records' shares, and the record tests of one base,
# at sizes where the transform shares out its work). Only
# these programs are built.
TSAN_FILTER := *LimbsThreads*:*LimbsLinearShares.*/8:LimbsKernelSets.*:LimbsWorkers.*:RecordThreads.*:*RecordPaths.*/Base10:*RecordFailures.*/Base10:ShortFactor.*:DigitText.*:PackedRecordsTest.LongRecordsInShares*
$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target ui_logic_tests app_tests engine_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./$(TSAN_BUILD)/tests/ui/ui_logic_tests --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./$(TSAN_BUILD)/tests/app_tests --gtest_brief=1 \
	  --gtest_filter='LineRunnerTest.*'
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 QUELBRIM_THREADS=4 \
	  ./$(TSAN_BUILD)/tests/engine_tests --gtest_brief=1 --gtest_filter='$(TSAN_FILTER)'

# A few test programs under valgrind (a second opinion on memory errors and
# leaks beside the sanitizers), each on a filter that keeps the run short.
# Built with the heap's small-block pools switched off, so that a use of a
# small block after its return is seen.
VALGRIND := valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --suppressions=tools/valgrind.supp --quiet
$(VALGRIND_BUILD)/build.ninja:
	cmake -S . -B $(VALGRIND_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQB_NO_BLOCK_POOLS=ON -DQB_GUI=OFF -DQB_BENCH=OFF

test-valgrind: deps $(VALGRIND_BUILD)/build.ninja
	cmake --build $(VALGRIND_BUILD) -j $(JOBS) --target rpn_tests engine_tests commands_tests
	$(VALGRIND) ./$(VALGRIND_BUILD)/tests/rpn_tests --gtest_brief=1 \
	  --gtest_filter='ExecutorTest.*:UserWordTest.*:BudgetTest.*:Runaways/LimitsTest.*:*AllocFailureTest*/Line?add:*AllocFailureTest*/Line*def:*AllocFailureTest*/Line*INS:*AllocFailureTest*/Line*oik:*AllocFailureTest*/Line*OUT'
	$(VALGRIND) ./$(VALGRIND_BUILD)/tests/engine_tests --gtest_brief=1 \
	  --gtest_filter='EngineStorage.*:EngineText.*:EngineAllocationFailure.*'
	$(VALGRIND) ./$(VALGRIND_BUILD)/tests/commands_tests --gtest_brief=1 \
	  --gtest_filter='ControlFlowTest.*:NumberBaseTest.*:CatLimitTest.*'

# The libFuzzer harnesses (fuzz/), built with clang under ASan and UBSan.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQB_FUZZ=ON -DQB_SANITIZE=ON -DQB_TESTS=OFF -DQB_BENCH=OFF -DQB_GUI=OFF

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each harness for FUZZ_SECONDS (60 by default); findings in $(FUZZ_BUILD)/fuzz-findings.
fuzz: fuzz-build
	./fuzz/run.sh run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# For CI: every committed corpus file once, then each harness for 20 s.
fuzz-ci: fuzz-build
	./fuzz/run.sh replay $(FUZZ_BUILD)
	./fuzz/run.sh run $(FUZZ_BUILD) 20

# A fuzzing campaign: each harness for FUZZ_SECONDS in libFuzzer's fork mode
# on FUZZ_JOBS processes; what reaches new code is merged, minimised, into
# fuzz/corpus/; then the coverage report of the corpus (fuzz-coverage).
fuzz-campaign: fuzz-build
	./fuzz/campaign.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS); status=$$?; \
	  $(MAKE) --no-print-directory fuzz-coverage && exit $$status

# The harnesses without the sanitizers, for a long campaign's throughput
# (three to four times the executions per second of the sanitizer build).
$(FUZZ_FAST_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_FAST_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQB_FUZZ=ON -DQB_SANITIZE=OFF -DQB_TESTS=OFF -DQB_BENCH=OFF -DQB_GUI=OFF

fuzz-build-fast: deps $(FUZZ_FAST_BUILD)/build.ninja
	cmake --build $(FUZZ_FAST_BUILD) -j $(JOBS) --target fuzzers

# A long campaign on the fast build (libFuzzer's plain power schedule, which
# costs less per input than the entropic one on a corpus this large); the
# merged corpus is then replayed under the sanitizers, and the coverage
# report made.
fuzz-campaign-fast: fuzz-build-fast fuzz-build
	FUZZ_FLAGS=-entropic=0 ./fuzz/campaign.sh $(FUZZ_FAST_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_BUILD); \
	  status=$$?; $(MAKE) --no-print-directory fuzz-coverage && exit $$status

# Clang source-based coverage of engine/, rpn/ and commands/ reached by the
# committed corpus: $(COV_BUILD)/coverage/summary.txt and unreached.txt.
$(COV_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(COV_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS=-O1 -DQB_COVERAGE=ON -DQB_GUI=OFF -DQB_BENCH=OFF

fuzz-coverage: deps $(COV_BUILD)/build.ninja
	cmake --build $(COV_BUILD) -j $(JOBS) --target corpus_exec_line corpus_script corpus_number_text corpus_engine_gmp corpus_interrupt_line
	./fuzz/coverage.sh $(COV_BUILD)

bench: build
	./$(BUILD)/bench/quelbrim_bench

# The calculator beside GMP, Python, bc, dc and PARI/GP on the shared tasks.
# PEERS_ARGS picks tasks and tools, e.g. PEERS_ARGS="--tasks T2,T5 --tools gmp,quelbrim".
PEERS_SRC  ?= ../shared/bench/peers
PEERS_ARGS ?= --quick
bench-peers: build
	./tools/install-deps.sh --bench
	rm -rf $(BUILD)/peers && cp -r $(PEERS_SRC) $(BUILD)/peers && chmod -R u+w $(BUILD)/peers
	cd $(BUILD)/peers && ./run.sh --quelbrim ../quelbrim $(PEERS_ARGS)
	@ls -t $(BUILD)/peers/results/*.md | head -1

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FUZZ_FAST_BUILD) $(TSAN_BUILD) $(COV_BUILD) $(VALGRIND_BUILD)

# Renders the window offscreen after a few lines and writes docs/screenshot.png.
screenshot: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/quelbrim_screenshot docs/screenshot.png
