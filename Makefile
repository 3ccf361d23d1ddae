# Thin wrapper over the CMake presets; the build logic lives in CMakeLists.txt.
PRESET ?= dev

.PHONY: deps build test release clean

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

release:
	$(MAKE) build PRESET=release

clean:
	rm -rf build
