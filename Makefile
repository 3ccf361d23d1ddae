# Thin wrapper over the CMake presets; the build logic lives in CMakeLists.txt.
PRESET ?= dev
# The whole suite runs once per preset: the debug build, then under AddressSanitizer and UBSan,
# then under ThreadSanitizer. `make test TEST_PRESETS=dev` runs the quick part only.
TEST_PRESETS ?= dev asan tsan
# Seconds each libFuzzer target runs in `make fuzz`, and in the short run that ends `make test`.
FUZZ_SECONDS ?= 300
TEST_FUZZ_SECONDS ?= 20
# `make fuzz FUZZ_TARGETS="sgf config"` runs only those targets.
FUZZ_TARGETS ?=

VERSION := $(shell awk '/^project/ {print $$3}' CMakeLists.txt)

# Minutes of play in `make soak`, the soak test's long form, and how often the simulator is
# restarted during them.
MINUTES ?= 60
RESTARTS ?= 0

.PHONY: deps build test check-format release package image clean demo fuzz soak

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

test: $(addprefix test-,$(TEST_PRESETS))
	$(MAKE) fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

# One preset: configure, build (which runs each test program once to list its tests), run.
test-%: deps check-format
	cmake --preset $* && $(RUN) cmake --build --preset $* && $(RUN) ctest --preset $*

# gcc 12's ThreadSanitizer cannot start on some kernels unless address randomisation is off.
test-tsan: RUN = scripts/without-aslr.sh

# Every tracked C++ file is formatted as .clang-format says.
check-format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# Every fuzz target (tests/fuzz/, clang with ASan and UBSan) in turn, FUZZ_SECONDS each.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Two engines play one game through the bundled platform simulator; the script builds first.
demo:
	PRESET=$(PRESET) scripts/demo.sh

# Two instances play each other for MINUTES with dropped links and killed engines, on the debug
# build; prints what it measured and fails when a threshold is crossed.
soak: deps
	cmake --preset dev
	cmake --build --preset dev --target orvex
	node tests/soak/soak.js --minutes $(MINUTES) --restarts $(RESTARTS)

release:
	$(MAKE) build PRESET=release

# The Debian package build/release/orvex_<version>_amd64.deb, from the optimised build of the
# program alone.
package: deps
	cmake --preset release
	cmake --build --preset release --target orvex orvex_man_page
	cpack --preset release

# The container image build/image/oci (and build/image/orvex.tar to load into podman or Docker)
# of the package above, built without a container daemon; needs root and Debian's mirror.
image: package
	ORVEX_IMAGE_DEB_CACHE=build/image-debs scripts/build-image.sh build/release/orvex_$(VERSION)_amd64.deb build/image

clean:
	rm -rf build
