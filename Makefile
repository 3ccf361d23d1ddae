# Thin wrapper over the CMake presets; the build logic lives in CMakeLists.txt.
PRESET ?= dev

.PHONY: deps build test release clean demo

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

# Two engines play one game through the bundled platform simulator; the script builds first.
demo:
	PRESET=$(PRESET) scripts/demo.sh

release:
	$(MAKE) build PRESET=release

clean:
	rm -rf build
