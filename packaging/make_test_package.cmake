# Makes the package from a build tree and unpacks it, for the package tests:
#   cmake -DCPACK=cpack -DBINARY_DIR=build/release -DOUT=DIR -P make_test_package.cmake
# leaves DIR/lumivera_VERSION_ARCH.deb and its files under DIR/root.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CPACK} --config ${BINARY_DIR}/CPackConfig.cmake -B ${OUT}/cpack
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed")
endif()
file(GLOB made ${OUT}/cpack/*.deb)
list(LENGTH made count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${made}")
endif()
get_filename_component(name ${made} NAME)
file(RENAME ${made} ${OUT}/${name})
file(REMOVE_RECURSE ${OUT}/cpack)
execute_process(COMMAND dpkg-deb -x ${OUT}/${name} ${OUT}/root RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb -x ${OUT}/${name} failed")
endif()
