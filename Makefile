# Tabrin: `make run` builds and opens the viewer, `make test` builds and runs every test.
SHELL := /bin/bash
NATIVE := build/native
SANITIZE := build/sanitize
CMAKE_FLAGS := -G Ninja -DTABRIN_WERROR=ON
FILE ?=

.PHONY: setup frontend native native-sanitize build fixtures bench-fixtures typecheck test test-frontend test-native run clean

setup:
	@scripts/setup.sh

frontend: setup
	@npx vite build --logLevel warn

native: frontend
	@cmake -S . -B $(NATIVE) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE)

native-sanitize: frontend
	@cmake -S . -B $(SANITIZE) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DTABRIN_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE)

build: frontend native

fixtures: setup
	@node scripts/fixtures/generate.mjs

bench-fixtures: setup
	@node scripts/fixtures/generate.mjs --bench

typecheck: setup
	@npx tsc --noEmit -p tsconfig.json

test-frontend: typecheck fixtures
	@npx vitest run

test-native: native native-sanitize bench-fixtures
	@cd $(NATIVE) && ctest --output-on-failure
	@cd $(SANITIZE) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure

test: test-frontend test-native

run: build
	@$(NATIVE)/host/tabrin $(if $(FILE),"$(FILE)")

clean:
	rm -rf build dist
