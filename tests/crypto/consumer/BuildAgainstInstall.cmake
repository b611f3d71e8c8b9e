# Run by ctest (cmake -P): installs the component library from the build tree
# into a scratch prefix, then configures, builds and runs the consumer project
# against that prefix alone.
#   BUILD_DIR    the project's build tree        WORK_DIR  scratch directory (emptied first)
#   SOURCE_DIR   this folder                     GENERATOR, CXX_COMPILER, BUILD_TYPE
#   LAUNCHER     compiler launcher, may be empty LINK_FLAGS may be empty (sanitizer runtime)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status})")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("Installing qelcrypto" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --component qelcrypto)

foreach(private QELblowfish_tables.h QELconst.h)
  if(EXISTS "${prefix}/include/qel/${private}")
    message(FATAL_ERROR "The private header ${private} was installed")
  endif()
endforeach()

run("Configuring the consumer" ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
run("Building the consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("Running the consumer" "${WORK_DIR}/build/crypto_consumer")
