# Tabrin: `make run` builds and opens the viewer, `make test` builds and runs every test.
SHELL := /bin/bash
NATIVE := build/native
SANITIZE := build/sanitize
CMAKE_FLAGS := -G Ninja -DTABRIN_WERROR=ON
FILE ?=
# The page as Vite last built it; dist/ takes only the files whose bytes changed, so that an
# unchanged page is neither embedded nor linked again.
PAGE_BUILD := build/page
PAGE_SOURCES := $(shell find frontend -type f) vite.config.ts tsconfig.json package-lock.json
# Configures a build folder once; after that CMake's own rules reconfigure it when its files change.
configure = @[ -f $(1)/build.ninja ] || cmake -S . -B $(1) $(CMAKE_FLAGS) $(2) >/dev/null

.PHONY: setup frontend program native native-sanitize build fixtures bench-fixtures typecheck test test-frontend test-native run clean

setup:
	@scripts/setup.sh

frontend: setup $(PAGE_BUILD)/.built

# Built again when a source changed or dist/ lacks a file.
$(PAGE_BUILD)/.built: $(PAGE_SOURCES) $(if $(wildcard dist/index.html dist/assets/*.js),,FORCE)
	@npx vite build --logLevel warn --outDir $(CURDIR)/$(PAGE_BUILD) --emptyOutDir
	@scripts/copy_changed.sh $(PAGE_BUILD) dist
	@touch $@

FORCE:

# The program and what it needs to run, without the tests.
program: frontend
	$(call configure,$(NATIVE),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(NATIVE) --target tabrin

native: frontend
	$(call configure,$(NATIVE),-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(NATIVE)

native-sanitize: frontend
	$(call configure,$(SANITIZE),-DCMAKE_BUILD_TYPE=Debug -DTABRIN_SANITIZE=ON)
	@cmake --build $(SANITIZE)

build: frontend native

fixtures: setup
	@node scripts/fixtures/generate.mjs

bench-fixtures: setup
	@node scripts/fixtures/generate.mjs --bench

typecheck: setup
	@npx tsc --noEmit -p tsconfig.json
	@node scripts/importCycles.mjs

test-frontend: typecheck fixtures
	@npx vitest run

test-native: native native-sanitize bench-fixtures
	@cd $(NATIVE) && ctest --output-on-failure
	@cd $(SANITIZE) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure

test: test-frontend test-native

run: program
	@$(NATIVE)/host/tabrin $(if $(FILE),"$(FILE)")

clean:
	rm -rf build dist
