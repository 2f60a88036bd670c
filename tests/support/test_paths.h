#pragma once

// Where the tests find their data, the lumivera command, the showcase document and what the build
// made. The build writes their values in test_paths.cpp in its own folder, so that the tests'
// objects name no folder of this checkout and a compiler cache serves them to any clone. Every
// test program sees these through LUMIVERA_TEST_DATA and the like.
extern "C" {
extern const char lumivera_test_data[];
extern const char lumivera_fuzz_corpus[];
extern const char lumivera_exe[];
extern const char lumivera_showcase_document[];
extern const char lumivera_layer_libraries[];
extern const char lumivera_package_dir[];
}
