# The doors into the build: each target installs the Debian packages (and
# npm's locked packages) it needs, then builds with CMake, runs the passes of
# make test (tests/run-passes.sh), serves the page, or makes the release
# files. `make native`, `make win` and `make web` only build.
BUILD  ?= build
NATIVE := $(BUILD)/native
ASAN   := $(BUILD)/asan
WIN    := $(BUILD)/win
WASM   := $(BUILD)/wasm
WEB    := $(BUILD)/web
WEB_PORT ?= 8932
# The page's build minifies its script with the minifier that
# web/tools/package-lock.json pins.
PAGE_TOOLS := web/tools/node_modules/.package-lock.json
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
# Each Wine test has its own prefix, display and, where one is free, CPU:
# two at a time on 2 cores, a third of the cores on more.
WINE_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); echo $$(( n / 3 > 2 ? n / 3 : 2 )))

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Each target installs what it uses. The host compiler builds kelpo-dive and,
# for the Windows build, the icon encoder.
HOST_PACKAGES := cmake make g++
CROSS_PACKAGES := g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
# Wine with its fonts and the Japanese face.
WINE_PACKAGES := wine wine64 fonts-wine fonts-ipafont-gothic
# What `make run` needs: both programs, Wine, xdpyinfo.
RUN_PACKAGES := $(HOST_PACKAGES) $(CROSS_PACKAGES) $(WINE_PACKAGES) x11-utils
# The native build with its tests (GoogleTest, Google Benchmark, valgrind;
# xdpyinfo and a virtual display for make run's script; clang-format for the
# style check), kelpo-dive's man page (help2man writes it, groff checks it,
# man shows it), the shells its completion test drives.
NATIVE_PACKAGES := $(HOST_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev valgrind \
  x11-utils xvfb clang-format help2man groff-base man-db bash-completion zsh fish
# The Windows build with its tests: GoogleTest's sources for the cross
# compiler, Wine on a virtual display, libfaketime for the byte-exact dives'
# stopped clock.
WIN_PACKAGES := $(HOST_PACKAGES) $(CROSS_PACKAGES) $(WINE_PACKAGES) googletest xvfb xauth \
  libfaketime
SCREENSHOT_PACKAGES := imagemagick libfaketime
FUZZ_PACKAGES := $(HOST_PACKAGES) clang libclang-rt-14-dev
# The page (Node runs its build script and serves it) and the face it names
# first after Windows' own; binaryen is never installed: clang would run its
# wasm-opt unasked, and the module's size would then depend on the machine.
WEB_PACKAGES := cmake make clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 \
  fonts-monapo
# The page's tests drive a browser: Chromium, Firefox ESR, and WebKitGTK's
# MiniBrowser through its WebDriver on a virtual display.
WEB_TEST_PACKAGES := chromium
WEB_FIREFOX_PACKAGES := firefox-esr
WEB_WEBKIT_PACKAGES := webkit2gtk-driver xvfb
# The release files (make dist) and their checks: both programs and the page.
DIST_PACKAGES := $(HOST_PACKAGES) $(CROSS_PACKAGES) $(WEB_PACKAGES) \
  zip unzip help2man lintian file dpkg-dev man-db bash-completion
PACKAGES := $(sort $(RUN_PACKAGES) $(NATIVE_PACKAGES) $(WIN_PACKAGES) $(SCREENSHOT_PACKAGES) \
  $(FUZZ_PACKAGES) $(WEB_PACKAGES) $(WEB_TEST_PACKAGES) $(WEB_FIREFOX_PACKAGES) $(WEB_WEBKIT_PACKAGES) \
  $(DIST_PACKAGES))
NODE_CHECK := command -v node >/dev/null || missing="$$missing nodejs";
NPM_CHECK := command -v npm >/dev/null || missing="$$missing npm";

.PHONY: all deps deps-run deps-native deps-win deps-screenshot deps-fuzz deps-web deps-web-test \
  deps-web-firefox deps-web-webkit test-web-node test-web-chromium test-web-firefox test-web-webkit \
  deps-dist native asan win run test test-native test-asan test-win bench startup dive-button fuzz monkey screenshot \
  clean web web-build web-npm serve test-web bench-web dist test-dist test-reproducible install uninstall \
  help

all: native win

# The targets a person types, one line each (a test holds the list to the
# Makefile's own).
define HELP
Build:
  native             kelpo-dive and the native tests (build/native)
  win                kelpo.exe and the Windows tests (build/win, mingw-w64)
  web                the page and the npm package (build/web, build/wasm)
  asan               the native tree with AddressSanitizer and UBSan (build/asan)
  all                native and win
Use:
  run                kelpo.exe under Wine on this display
  serve              the page on 127.0.0.1:$(WEB_PORT)
Test (each pass alone; TEST_PASS=1 leaves out the rebuild, for a loop of seconds):
  test               every pass side by side, as the release asks (minutes)
  test-native        the native tests: engine, kelpo-dive, model, fuzz smoke, style
  test-asan          the same under the sanitizers
  test-win           the Windows programs and the real dialog under Wine
  test-web-node      the JavaScript's style, the tests without a browser, the npm package
  test-web-chromium  the page in Chromium
  test-web-firefox   the page in Firefox ESR
  test-web-webkit    the page in WebKitGTK
  test-web           test-web-node and the three browsers' passes
  test-dist          make dist, then the release files, make install and uninstall
  test-reproducible  two make dist runs from fresh clones, byte for byte
  (one test)         ctest --test-dir build/native -R NAME (build/win: under Wine)
Measure and explore:
  bench              the engine benchmark, native and under Wine
  bench-web          the page under Lighthouse's mobile profile
  startup            kelpo.exe's start-up time under Wine
  dive-button        the start button pressed in kelpo.exe under Wine, against a bare WM_SETTEXT
  fuzz               libFuzzer for FUZZ_SECONDS (KELPO_FUZZ_SEED=n for a seed)
  monkey             MONKEY_ACTIONS random user actions (MONKEY_SEED=n to replay)
  screenshot         the README's screenshot (SCREENSHOT_OUT=docs/screenshot.png)
Release:
  dist               the release files in dist/
  install            kelpo-dive under PREFIX (DESTDIR honoured)
  uninstall          what the last make install put there
  deps               every Debian package the targets use
  clean              every build folder and dist/
endef
export HELP
help:
	@printf '%s\n' "$$HELP"

# Installs only what is missing of the packages $(1), so a prepared machine
# never waits on apt; $(2) may add to the list.
install-missing = @missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	$(2) \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps:
	$(call install-missing,$(PACKAGES),$(NODE_CHECK) $(NPM_CHECK))

deps-run:
	$(call install-missing,$(RUN_PACKAGES))

deps-native:
	$(call install-missing,$(NATIVE_PACKAGES))

deps-win:
	$(call install-missing,$(WIN_PACKAGES))

deps-screenshot:
	$(call install-missing,$(SCREENSHOT_PACKAGES))

deps-fuzz:
	$(call install-missing,$(FUZZ_PACKAGES))

deps-web:
	$(call install-missing,$(WEB_PACKAGES),$(NODE_CHECK) $(NPM_CHECK))

deps-web-test:
	$(call install-missing,$(WEB_TEST_PACKAGES),$(NPM_CHECK))

deps-web-firefox:
	$(call install-missing,$(WEB_FIREFOX_PACKAGES),$(NPM_CHECK))

deps-web-webkit:
	$(call install-missing,$(WEB_WEBKIT_PACKAGES),$(NPM_CHECK))

deps-dist:
	$(call install-missing,$(DIST_PACKAGES),$(NODE_CHECK) $(NPM_CHECK))

# compile_commands.json at the top, for editors: the native build's.
native: deps-native
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release
	ln -sfn $(NATIVE)/compile_commands.json compile_commands.json
	cmake --build $(NATIVE) -j $(JOBS)

asan: deps-native
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKELPO_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)

win: deps-win
	cmake -S . -B $(WIN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DKELPO_DIVE_PROGRAM=$(CURDIR)/$(NATIVE)/cli/kelpo-dive
	cmake --build $(WIN) -j $(JOBS)

# Only the two programs, in build folders of their own without the tests.
RUN_NATIVE := $(BUILD)/run/native
RUN_WIN    := $(BUILD)/run/win
run: deps-run
	cmake -S . -B $(RUN_NATIVE) -DCMAKE_BUILD_TYPE=Release -DKELPO_TESTS=OFF
	cmake --build $(RUN_NATIVE) -j $(JOBS) --target kelpo-dive
	cmake -S . -B $(RUN_WIN) -DCMAKE_BUILD_TYPE=Release -DKELPO_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
	cmake --build $(RUN_WIN) -j $(JOBS) --target kelpo
	@scripts/open-kelpo.sh $(RUN_WIN)/app/kelpo.exe $(RUN_NATIVE)/cli/kelpo-dive

# Every pass: the builds that several passes use (TEST_SHARED) side by side,
# and the passes side by side (at most TEST_PASS_JOBS at a time, default
# all), the longest first, each as soon as the builds it uses are done
# (after its colon; none: it starts at once), the Wine pass with its
# longest test first. Each line is prefixed with its pass's name, each
# pass's log kept in $(BUILD)/test-logs; the last lines give each pass's
# wall and CPU time and the slowest tests. make test-win (or -native,
# -asan, -dist, -reproducible, -web-node, -web-chromium, -web-firefox,
# -web-webkit) runs one pass alone; make test-web runs the four page passes.
TEST_SHARED := native win web-build web-npm
# On fewer than 4 CPUs a pass that uses any of them waits for them all:
# there, the page's passes started early took the CPUs from the Windows
# build, and the Wine pass, the longest, began three times as late.
needs = $(if $(filter small,$(shell [ "$$(nproc 2>/dev/null || echo 2)" -lt 4 ] && echo small)),,:$(1))
WIN_SHARED := native,win
WEB_SHARED := native,web-build,web-npm
DIST_SHARED := native,win,web-build
TEST_PASSES := test-asan: test-reproducible: test-win$(call needs,$(WIN_SHARED)) \
  test-web-chromium$(call needs,$(WEB_SHARED)) test-web-firefox$(call needs,$(WEB_SHARED)) \
  test-web-webkit$(call needs,$(WEB_SHARED)) test-web-node$(call needs,$(WEB_SHARED)) \
  test-dist$(call needs,$(DIST_SHARED)) test-native$(call needs,native)
TEST_PASS_JOBS ?=
test: deps
	+@MAKE="$(MAKE)" PASS_JOBS=$(TEST_PASS_JOBS) tests/run-passes.sh $(BUILD)/test-logs "$(TEST_SHARED)" $(TEST_PASSES)

# Within make test, a pass leaves the shared builds to it (TEST_PASS=1).
shared-builds = $(if $(TEST_PASS),,$(1))

test-native: $(call shared-builds,native)
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

test-asan: asan
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# The byte-exact dive test compares kelpo.exe with the native kelpo-dive.
test-win: $(call shared-builds,win native)
	ctest --test-dir $(WIN) --output-on-failure -j $(WINE_JOBS)

# The page: the engine as WebAssembly, written to $(WEB) (index.html with its
# files, and the self-contained kelpo.html).
$(PAGE_TOOLS): web/tools/package-lock.json | deps-web
	npm ci --prefix web/tools --no-audit --no-fund

web-build: deps-web $(PAGE_TOOLS)
	cmake -S . -B $(WASM) -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake -DKELPO_WEB_OUT=$(abspath $(WEB))
	cmake --build $(WASM) -j $(JOBS)

web: web-build

# Serves the built page on 127.0.0.1 until interrupted.
serve: web-build
	node web/tools/serve.mjs $(WEB) $(WEB_PORT)

# The drivers come from npm; the browsers are Debian's, never downloaded.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json | deps-web-test
	PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund

# The JavaScript's formatter and linter, from the top folder's package.json.
node_modules/.package-lock.json: package-lock.json | deps-web-test
	npm ci --no-audit --no-fund

tests/npm/node_modules/.package-lock.json: tests/npm/package-lock.json | deps-web-test
	npm ci --prefix tests/npm --no-audit --no-fund

# The page's tests, one pass for each engine: the same test files through
# the driver KELPO_BROWSER names (tests/web/README.md); each pass first says
# which browser it drives. Beside them, the web-node pass checks the
# JavaScript's style (npx prettier --write . formats it; npx eslint . lists
# the linter's findings), runs the tests that need no browser
# (WEB_NODE_TESTS), and the npm package's as its users meet it: installed
# from its tarball, its kelpo-dive and its API against the native
# kelpo-dive (and its API in Chromium). make test-web runs the four.
WEB_TEST_ENV = KELPO_WEB_DIR=$(abspath $(WEB)) KELPO_DIVE=$(abspath $(NATIVE))/cli/kelpo-dive
# Test files each of these passes runs at once: 3, 2 on fewer than 8 CPUs, 1
# on fewer than 4, where more beside make test's other passes left pages
# waiting past their drivers' timeouts.
WEB_TEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); echo $$(( n >= 8 ? 3 : n >= 4 ? 2 : 1 )))
WEB_NODE_TESTS := tests/web/build.test.mjs tests/web/engine.test.mjs tests/web/history.test.mjs \
  tests/web/list-text.test.mjs tests/web/lists.test.mjs
WEB_BROWSER_TESTS = $(filter-out $(WEB_NODE_TESTS),$(wildcard tests/web/*.test.mjs))
# The longest first.
NPM_TESTS := tests/npm/dive-command.test.mjs tests/npm/package.test.mjs tests/npm/wasi-start.test.mjs
test-web: test-web-node test-web-chromium test-web-firefox test-web-webkit

# The page's build and the npm packages are made once for the three.
WEB_NPM := tests/web/node_modules/.package-lock.json node_modules/.package-lock.json \
  tests/npm/node_modules/.package-lock.json
# The three side by side (make test's shared builds).
web-npm:
	+@$(MAKE) --no-print-directory -j3 $(WEB_NPM)
test-web-node: $(call shared-builds,native web-build $(WEB_NPM)) deps-web-test
	tests/style/check-js-style.sh
	$(WEB_TEST_ENV) KELPO_NPM_PACKAGE=$(abspath $(WASM))/npm-package \
	  node --test --test-concurrency=$(WEB_TEST_JOBS) $(NPM_TESTS) $(WEB_NODE_TESTS)

test-web-chromium: $(call shared-builds,native web-build $(WEB_NPM)) deps-web-test
	@echo "browser: $$(chromium --version 2>/dev/null | grep -o 'Chromium [0-9.]*')"
	$(WEB_TEST_ENV) KELPO_BROWSER=chromium node --test --test-concurrency=$(WEB_TEST_JOBS) $(WEB_BROWSER_TESTS)

test-web-firefox: $(call shared-builds,native web-build $(WEB_NPM)) deps-web-firefox
	@echo "browser: $$(firefox-esr --version 2>/dev/null | sed 's/^Mozilla //')"
	$(WEB_TEST_ENV) KELPO_BROWSER=firefox node --test --test-concurrency=$(WEB_TEST_JOBS) $(WEB_BROWSER_TESTS)

# Every WebDriver command with its time, and the drivers' and MiniBrowser's
# output, kept beside the pass's log: a command that waited long shows there.
WEBKIT_LOG_DIR = $(abspath $(BUILD))/test-logs/webkit-driver
test-web-webkit: $(call shared-builds,native web-build $(WEB_NPM)) deps-web-webkit
	@echo "browser: WebKitGTK $$(dpkg-query -W -f '$${Version}' libwebkit2gtk-4.1-0 2>/dev/null | sed 's/-.*//')"
	@rm -rf $(WEBKIT_LOG_DIR) && mkdir -p $(WEBKIT_LOG_DIR)
	$(WEB_TEST_ENV) KELPO_WEBKIT_LOG=$(WEBKIT_LOG_DIR)/commands.log KELPO_BROWSER=webkit \
	  node --test --test-concurrency=$(WEB_TEST_JOBS) $(WEB_BROWSER_TESTS)

bench-web: native web-build deps-web-test deps-web-firefox deps-web-webkit tests/web/node_modules/.package-lock.json
	KELPO_WEB_DIR=$(abspath $(WEB)) KELPO_DIVE=$(abspath $(NATIVE))/cli/kelpo-dive \
	  node tests/web/bench-web.mjs
	KELPO_WEB_DIR=$(abspath $(WEB)) node tests/web/bench-list.mjs

# Google Benchmark natively, then the same worst-case ratio from the native
# build and from the Windows build under Wine, each timed side by side.
bench: native win
	$(NATIVE)/bench/kelpo-bench
	@$(NATIVE)/bench/kelpo-worst-case-ratio | sed 's/^/native build:  /'
	@tests/wine/run-in-wine.sh wine $(WIN)/bench/kelpo-worst-case-ratio.exe | sed 's/^/Windows build: /'

# Long sessions: make fuzz FUZZ_SECONDS=600, make monkey MONKEY_ACTIONS=20000.
FUZZ_SECONDS ?= 300
fuzz: deps-fuzz
	fuzz/run-fuzzer.sh $(FUZZ_SECONDS)

MONKEY_ACTIONS ?= 20000
MONKEY_SEED ?=
monkey: win
	KELPO_WIN_BUILD=$(WIN) tests/monkey/run-monkey.sh $(MONKEY_ACTIONS) $(MONKEY_SEED)

# The README's screenshot, a dive at a fixed clock. It goes into the build
# folder; make screenshot SCREENSHOT_OUT=docs/screenshot.png replaces the
# tracked one.
SCREENSHOT_OUT ?= $(WIN)/screenshot.png
screenshot: win deps-screenshot
	tests/wine/screenshot.sh $(WIN)/tests/wine/kelpo-ui-test.exe $(WIN)/app/kelpo.exe $(SCREENSHOT_OUT)

startup: win
	bench/startup/run-startup.sh $(WIN)

# The dive button: pressed until the output box holds the dive text, against
# a bare WM_SETTEXT of that text (bench/dive_button/run-dive-button.sh).
dive-button: win
	bench/dive_button/run-dive-button.sh $(WIN)

# The release files, from build folders of their own ($(BUILD)/dist) that
# hold no tests, made afresh each time: a cache from before a change of the
# toolchain files never reaches a release. Every time in them is the last
# commit's.
DIST       ?= dist
DIST_BUILD := $(BUILD)/dist
# kelpo-dive built as Debian builds its programs: checked string functions,
# read-only relocations bound at start.
NATIVE_RELEASE_FLAGS := -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now"
dist: export SOURCE_DATE_EPOCH := $(or $(SOURCE_DATE_EPOCH),$(shell git log -1 --format=%ct 2>/dev/null))
dist: deps-dist $(PAGE_TOOLS)
	@[ -n "$$SOURCE_DATE_EPOCH" ] || { echo "make dist: no git history to take the release time from; set SOURCE_DATE_EPOCH" >&2; exit 1; }
	rm -rf $(DIST_BUILD)
	cmake -S . -B $(DIST_BUILD)/native -DCMAKE_BUILD_TYPE=Release -DKELPO_TESTS=OFF $(NATIVE_RELEASE_FLAGS)
	cmake --build $(DIST_BUILD)/native -j $(JOBS)
	cmake -S . -B $(DIST_BUILD)/win -DCMAKE_BUILD_TYPE=Release -DKELPO_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
	cmake --build $(DIST_BUILD)/win -j $(JOBS) --target kelpo
	cmake -S . -B $(DIST_BUILD)/wasm -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake -DKELPO_WEB_OUT=$(abspath $(DIST_BUILD)/web)
	cmake --build $(DIST_BUILD)/wasm -j $(JOBS)
	scripts/dist.sh $(DIST_BUILD)/native $(DIST_BUILD)/win $(DIST_BUILD)/web $(DIST_BUILD)/wasm/npm-package $(DIST)

# The release files' checks (the Wine one compares the zip's kelpo.exe with
# the native build's kelpo-dive, driven by the Windows build's test driver),
# then make install and uninstall in a folder of their own.
test-dist: dist $(call shared-builds,win native)
	tests/dist/check-dist.sh $(DIST) $(WIN) $(NATIVE)
	tests/dist/check-install.sh $(JOBS)

# Two make dist runs from fresh clones of the last commit, byte for byte.
test-reproducible: deps-dist
	tests/dist/reproducible.sh $(JOBS)

# kelpo-dive, its man page and documents under PREFIX (DESTDIR honoured);
# make uninstall removes what the last make install listed (give it the same
# DESTDIR).
PREFIX        ?= /usr/local
INSTALL_BUILD := $(BUILD)/install
install:
	$(call install-missing,cmake make g++ help2man)
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DKELPO_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(NATIVE_RELEASE_FLAGS)
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --strip

uninstall:
	@[ -f $(INSTALL_BUILD)/install_manifest.txt ] || \
	  { echo "make uninstall: $(INSTALL_BUILD)/install_manifest.txt is missing: nothing was installed from this clone" >&2; exit 1; }
	@while read -r file || [ -n "$$file" ]; do \
	  rm -fv "$(DESTDIR)$$file"; \
	  case $$file in */doc/kelpo-dive/*) rmdir "$(DESTDIR)$${file%/*}" 2>/dev/null || true;; esac; \
	done <$(INSTALL_BUILD)/install_manifest.txt

# Deletes every build folder and the release files.
clean:
	rm -rf $(BUILD) $(DIST)
