# Thin wrapper over CMake. `make run` and `make test` install what they need.
BUILD  ?= build
NATIVE := $(BUILD)/native
ASAN   := $(BUILD)/asan
WIN    := $(BUILD)/win
WASM   := $(BUILD)/wasm
WEB    := $(BUILD)/web
WEB_PORT ?= 8932
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
# Each Wine test has its own prefix and display; two at a time fit 2 cores.
WINE_JOBS ?= 2

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := cmake make g++ libgtest-dev libgmock-dev googletest libbenchmark-dev \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 fonts-wine xvfb xauth \
  fonts-ipafont-gothic imagemagick clang libclang-rt-14-dev valgrind \
  lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 chromium fonts-monapo
# binaryen is never installed: clang would run its wasm-opt unasked, and the
# module's size would then depend on the machine.

.PHONY: all deps native asan win run test test-native test-win bench startup fuzz monkey clean \
  web web-build test-web bench-web

all: native win

# Installs only what is missing, so a prepared machine never waits on apt.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	command -v node >/dev/null || missing="$$missing nodejs npm"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

native: deps
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(NATIVE) -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKELPO_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)

win: deps
	cmake -S . -B $(WIN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DKELPO_DIVE_PROGRAM=$(CURDIR)/$(NATIVE)/cli/kelpo-dive
	cmake --build $(WIN) -j $(JOBS)

run: native win
	@scripts/open-kelpo.sh $(WIN)/app/kelpo.exe $(NATIVE)/cli/kelpo-dive

test: test-native test-win test-web

test-native: native asan
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# The byte-exact dive test compares kelpo.exe with the native kelpo-dive.
test-win: win native
	ctest --test-dir $(WIN) --output-on-failure -j $(WINE_JOBS)

# The page: the engine as WebAssembly, written to $(WEB) (index.html with its
# files, and the self-contained kelpo.html).
web-build: deps
	cmake -S . -B $(WASM) -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake -DKELPO_WEB_OUT=$(abspath $(WEB))
	cmake --build $(WASM) -j $(JOBS)

# Serves the page on 127.0.0.1 until interrupted.
web: web-build
	node web/serve.mjs $(WEB) $(WEB_PORT)

tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	npm ci --prefix tests/web --no-audit --no-fund

test-web: native web-build tests/web/node_modules/.package-lock.json
	KELPO_WEB=$(abspath $(WEB)) KELPO_DIVE=$(abspath $(NATIVE))/cli/kelpo-dive \
	  node --test --test-concurrency=2 tests/web/

bench-web: native web-build tests/web/node_modules/.package-lock.json
	KELPO_WEB=$(abspath $(WEB)) KELPO_DIVE=$(abspath $(NATIVE))/cli/kelpo-dive \
	  node tests/web/bench-web.mjs

# Google Benchmark natively, then the same worst-case ratio from the native
# build and from the Windows build under Wine, each timed side by side.
bench: native win
	$(NATIVE)/bench/kelpo-bench
	@$(NATIVE)/bench/kelpo-worst-case-ratio | sed 's/^/native build:  /'
	@tests/wine/run-in-wine.sh wine $(WIN)/bench/kelpo-worst-case-ratio.exe | sed 's/^/Windows build: /'

# Long sessions: make fuzz FUZZ_SECONDS=600, make monkey MONKEY_ACTIONS=20000.
FUZZ_SECONDS ?= 300
fuzz: deps
	fuzz/run-fuzzer.sh $(FUZZ_SECONDS)

MONKEY_ACTIONS ?= 20000
MONKEY_SEED ?=
monkey: win
	KELPO_WIN_BUILD=$(WIN) tests/monkey/run-monkey.sh $(MONKEY_ACTIONS) $(MONKEY_SEED)

startup: win
	bench/startup/run-startup.sh $(WIN)

clean:
	rm -rf $(BUILD)
