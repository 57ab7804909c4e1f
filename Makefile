# Thin wrapper over the setup script, the interface build (npm) and CMake.
#   make run    build the release profile and start the application
#   make test   build the test profile and run every test suite
#   make bench  build the test profile and print the benchmark figures
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

.PHONY: run test bench setup-run setup-test build-release build-test clean

setup-run:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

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

clean:
	rm -rf build
