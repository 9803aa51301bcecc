# The two commands of the README: `make run` and `make test`; `make package`
# builds the Debian package (dorvek_VERSION_ARCH.deb, here).
BUILD := build
JOBS  := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps build screenshot package

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/dorvek

# The window on a virtual screen, saved as docs/screenshot.png (shown by the README).
screenshot: build
	scripts/screenshot.sh docs/screenshot.png docs/screenshot-hint.png

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

package: build
	@rm -f $(BUILD)/dorvek_*.deb
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@cp $(BUILD)/dorvek_*.deb .
	@ls dorvek_*.deb
