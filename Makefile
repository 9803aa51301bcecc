# The two commands of the README: `make run` and `make test`.
BUILD := build
JOBS  := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/dorvek-cli --help || true

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
