# Target helpers shared by every directory, so that each CMakeLists.txt only
# says what it builds. The same tree is configured three ways:
#   native (default), EMSCRIPTEN (engines to wasm), ORVANE_FUZZ (clang + libFuzzer).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

if(EMSCRIPTEN)
  set(ORVANE_NATIVE OFF)
elseif(ORVANE_FUZZ)
  set(ORVANE_NATIVE OFF)
else()
  set(ORVANE_NATIVE ON)
endif()

enable_testing()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

# Where the native tree finds the other two builds (for the tests it runs).
set(ORVANE_WASM_DIR "${CMAKE_SOURCE_DIR}/build-wasm" CACHE PATH "The emscripten build directory")
set(ORVANE_FUZZ_DIR "${CMAKE_SOURCE_DIR}/build-fuzz" CACHE PATH "The libFuzzer build directory")
set(ORVANE_FUZZ_SECONDS 15 CACHE STRING "How long each fuzz target runs in the test layer")
set(ORVANE_FUZZ_BENCH_SECONDS 600 CACHE STRING "How long each fuzz target runs under ./orvane bench")

# Results must match the pages' JavaScript arithmetic: no contraction, no fast math.
add_library(orvane_flags INTERFACE)
target_compile_options(orvane_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Werror -fno-fast-math -ffp-contract=off)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 warns falsely around std::variant and std::string.
  target_compile_options(orvane_flags INTERFACE -Wno-maybe-uninitialized -Wno-restrict)
endif()
target_include_directories(orvane_flags INTERFACE "${ORVANE_GENERATED_DIR}")

if(EMSCRIPTEN)
  # The same flags on every file, compile and link: -fwasm-exceptions turns a
  # C++ throw into something the boundary can catch (see tools/common/README.md);
  # -mbulk-memory makes memset and memcpy single instructions instead of byte
  # loops and calls out to JavaScript (every engine host has it: WebKitGTK,
  # Chromium, node); -flto lets small helpers of one library (UTF-8 decoding,
  # number writing) be inlined into another's loops, which a wasm call makes
  # costly (bench/README.md: the table composer 20 % faster).
  add_compile_options(-O3 -flto -fwasm-exceptions -mbulk-memory)
  add_link_options(-O3 -flto -fwasm-exceptions -mbulk-memory)
elseif(ORVANE_FUZZ)
  add_compile_options(-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
else()
  # Debug information, which the package strips into its separate debug
  # symbols (orvane-desktop-dbgsym); it does not change the code generated.
  add_compile_options(-g)
endif()

# orvane_library(NAME SOURCES … [DEPS …]): a plain static C++ library with its
# include/ directory, built in all three trees.
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${name} PUBLIC orvane_flags ${ARG_DEPS})
endfunction()

# orvane_wasm_engine(DOMAIN SOURCES … [DEPS …] [TEST_ONLY]): the extern "C" layer
# of a domain, linked to build-wasm/engines/DOMAIN.mjs + DOMAIN.wasm.
function(orvane_wasm_engine domain)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT EMSCRIPTEN)
    return()
  endif()
  set(target engine_${domain})
  string(REPLACE "-" "_" target "${target}")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE orvane_flags ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${domain}" SUFFIX ".mjs"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/engines")
  string(MAKE_C_IDENTIFIER "orvane_engine_${domain}" export_name)
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=${export_name}
    -sENVIRONMENT=web,worker -sDYNAMIC_EXECUTION=0 -sFILESYSTEM=0
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
    -sEXPORTED_FUNCTIONS=_malloc,_free)
endfunction()

# orvane_gtest(NAME SOURCES … [DEPS …]): a GoogleTest program, label "unit".
function(orvane_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ORVANE_NATIVE)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvane_flags ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_compile_definitions(${name} PRIVATE ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endfunction()

# orvane_node_test(NAME FILES … [LABEL js|page]): node --test over JS modules,
# with the site addresses they import mapped to the sources and the wasm build.
function(orvane_node_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "FILES" ${ARGN})
  if(NOT ORVANE_NATIVE)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL js)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(files)
  foreach(file ${ARG_FILES})
    list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  add_test(NAME ${ARG_LABEL}.${name}
    COMMAND node --import "${CMAKE_SOURCE_DIR}/tests/harness/register.mjs" --test ${files}
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
  set_tests_properties(${ARG_LABEL}.${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "ORVANE_WASM_DIR=${ORVANE_WASM_DIR};ORVANE_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# orvane_fuzz_target(NAME SOURCES … [DEPS …] [CORPUS dir]): built in the fuzz
# tree; the native tree runs it for ORVANE_FUZZ_SECONDS under the label "fuzz".
function(orvane_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(ORVANE_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orvane_flags ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  elseif(ORVANE_NATIVE)
    # libFuzzer writes new inputs into its first corpus directory: give it a
    # scratch one, and the committed seeds as the second.
    set(corpus "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
    if(ARG_CORPUS)
      list(APPEND corpus "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS}")
    endif()
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
    set(run "${ORVANE_FUZZ_DIR}/fuzz/${name}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
    add_test(NAME fuzz.${name} COMMAND ${run} -max_total_time=${ORVANE_FUZZ_SECONDS} ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
    # The long run of ./orvane bench.
    add_test(NAME bench.fuzz.${name} COMMAND ${run} -max_total_time=${ORVANE_FUZZ_BENCH_SECONDS} ${corpus})
    math(EXPR bench_timeout "${ORVANE_FUZZ_BENCH_SECONDS} + 120")
    set_tests_properties(bench.fuzz.${name} PROPERTIES LABELS bench TIMEOUT ${bench_timeout})
  endif()
endfunction()

# orvane_bench(NAME SOURCES … [DEPS …] [ARGS …]): a Google Benchmark program
# of the native tree, run from the build directory with ARGS by ./orvane bench
# (label "bench"), never by ./orvane test.
function(orvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ARGS" ${ARGN})
  if(NOT ORVANE_NATIVE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvane_flags ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  add_test(NAME bench.${name} COMMAND ${name} ${ARG_ARGS} WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
  set_tests_properties(bench.${name} PROPERTIES LABELS bench TIMEOUT 1800)
endfunction()

# nlohmann/json (header only) for every tree. The wasm tree must not see the
# host's /usr/include, so the header directory is linked into the build tree.
find_path(ORVANE_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/third-party")
file(CREATE_LINK "${ORVANE_NLOHMANN_INCLUDE}/nlohmann" "${CMAKE_BINARY_DIR}/third-party/nlohmann" SYMBOLIC)
add_library(orvane_json INTERFACE)
target_include_directories(orvane_json SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/third-party")
target_compile_definitions(orvane_json INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)
