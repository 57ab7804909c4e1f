# Thin wrapper over the setup script, the interface build (npm) and CMake.
#   make run    build the release profile and start the application
#   make test   build the test profile and run every test suite
#   make bench  build the test profile and print the benchmark figures
#   make package  build the release profile and its packages into build/release/packages
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

.PHONY: run test bench package setup-run setup-test setup-package build-release build-test clean

setup-run:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

setup-package:
	@scripts/setup.sh package

build-release build-test: build-%:
	npm run --silent build -- --profile $* --out build/$*/interface
	cmake -S . -B build/$*/cmake -DVELMORA_PROFILE=$* -DVELMORA_INTERFACE_DIR=$(CURDIR)/build/$*/interface \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMORA_TESTS=$(if $(filter test,$*),ON,OFF) > /dev/null
	cmake --build build/$*/cmake -j$(JOBS)

run: setup-run build-release
	build/release/cmake/host/velmora-desktop

test: setup-test build-test
	scripts/test.sh build/test

bench: setup-test build-test
	scripts/bench.sh build/test

package: setup-package build-release
	packaging/build-all.sh build/release

clean:
	rm -rf build
