# The two set-up commands: `make demo` and `make test`.
PRESETS := release asan

# Window tests need an X server: without a display, the tests run inside a private Xvfb.
# -noreset keeps it alive between test programs.
XSERVER := $(if $(DISPLAY),,xvfb-run -a -s "-noreset")

.PHONY: deps build test demo clean

deps:
	./scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release

test: deps
	@for preset in $(PRESETS); do \
	  cmake --preset $$preset >/dev/null && \
	  cmake --build --preset $$preset && \
	  $(XSERVER) ctest --preset $$preset -j2 || exit 1; \
	done

# Only the player and the showcase document: a first run need not compile every test program.
demo: deps
	cmake --preset release
	cmake --build --preset release --target lumivera showcase
	./scripts/demo

clean:
	rm -rf build out
