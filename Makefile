# The two set-up commands: `make demo` and `make test`.
PRESETS := release asan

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
	  ctest --preset $$preset --output-on-failure -j2 || exit 1; \
	done

demo: build
	./scripts/demo

clean:
	rm -rf build out
