# Thin wrapper over CMake. `make run` and `make test` install what they need.
BUILD  ?= build
NATIVE := $(BUILD)/native
ASAN   := $(BUILD)/asan
WIN    := $(BUILD)/win
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 xvfb xauth \
  fonts-ipafont-gothic imagemagick clang libclang-rt-14-dev valgrind

.PHONY: all deps native asan win run test bench fuzz monkey clean

all: native

# Installs only what is missing, so a prepared machine never waits on apt.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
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
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
	cmake --build $(WIN) -j $(JOBS)

run: native
	@$(NATIVE)/cli/kelpo-dive

test: native asan
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

bench: native
	$(NATIVE)/bench/kelpo-bench

clean:
	rm -rf $(BUILD)
