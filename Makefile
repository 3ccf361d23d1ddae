# Thin wrapper over the CMake presets; the build logic lives in CMakeLists.txt.
PRESET ?= dev
# The whole suite runs once per preset: the debug build, under AddressSanitizer and UBSan, and
# under ThreadSanitizer. `make test TEST_PRESETS=dev` runs the quick part only.
TEST_PRESETS ?= dev asan tsan

.PHONY: deps build test check-format release clean demo

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: $(addprefix test-,$(TEST_PRESETS))

# One preset: configure, build (which runs each test program once to list its tests), run.
test-%: deps check-format
	cmake --preset $* && $(RUN) cmake --build --preset $* && $(RUN) ctest --preset $*

# gcc 12's ThreadSanitizer cannot start on some kernels unless address randomisation is off.
test-tsan: RUN = scripts/without-aslr.sh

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
