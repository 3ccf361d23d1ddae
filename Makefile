# Thin wrapper over the CMake presets; the build logic lives in CMakeLists.txt.
PRESET ?= dev
# The whole suite runs once per preset: the debug build, then under AddressSanitizer and UBSan.
# `make test TEST_PRESETS=dev` runs the quick half only.
TEST_PRESETS ?= dev asan

.PHONY: deps build test check-format release clean demo

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: $(addprefix test-,$(TEST_PRESETS))

test-%: deps check-format
	cmake --preset $* && cmake --build --preset $* && ctest --preset $*

# Every tracked C++ file is formatted as .clang-format says.
check-format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# Two engines play one game through the bundled platform simulator; the script builds first.
demo:
	PRESET=$(PRESET) scripts/demo.sh

release:
	$(MAKE) build PRESET=release

clean:
	rm -rf build
