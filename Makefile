# The two set-up commands: `make demo` and `make test`.
PRESETS := release asan

# Window tests need an X server: without a display, the tests run inside a private Xvfb.
# -noreset keeps it alive between test programs.
XSERVER := $(if $(DISPLAY),,xvfb-run -a -s "-noreset")

.PHONY: deps build test demo web package clean

deps:
	./scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release

test: deps web
	@for preset in $(PRESETS); do \
	  cmake --preset $$preset >/dev/null && \
	  cmake --build --preset $$preset && \
	  $(XSERVER) ctest --preset $$preset -j2 || exit 1; \
	done
# The web player's test needs the page make web built: it is a preset of its own.
	$(XSERVER) ctest --preset web

# Only the player and the showcase document: a first run need not compile every test program.
demo: deps
	cmake --preset release
	cmake --build --preset release --target lumivera showcase
	./scripts/demo

# The web player in build/web: lumivera.wasm, its JavaScript, the page and the showcase to play
# on it. emscripten's optimiser needs Debian's acorn, which the machine's own node does not see.
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: deps
	./scripts/fetch-web-lzo build/web-deps
	$(WEB_ENV) emcmake cmake -S web -B build/web-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DLZO_SOURCE=$(CURDIR)/build/web-deps/lzo2 >/dev/null
	$(WEB_ENV) cmake --build build/web-build
	cmake --preset release >/dev/null
	cmake --build --preset release --target showcase
	cp build/release/pavo3_3d_.dmo build/release/t-101_obr09_democompo.mp3 build/web/

# build/lumivera_VERSION_ARCH.deb: the player, its video module, the showcase and what a desktop
# needs (file type, thumbnailer, icons, manual page, completion), made by CPack from the release build.
package: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target lumivera lumivera_modules showcase package_files
	rm -rf build/release/package
	cd build/release && cpack -B package
	cp build/release/package/lumivera_*.deb build/

clean:
	rm -rf build out
