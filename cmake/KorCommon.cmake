# One interface target carries the standard, the warnings and the sanitizer flags for every target.
add_library(kor_options INTERFACE)
target_compile_options(kor_options INTERFACE -Wall -Wextra -Wshadow -pedantic)
# Every text literal says which encoding it is in; string concatenations build one QString at once.
target_compile_definitions(kor_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
if(KOR_SANITIZE)
  target_compile_options(kor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kor_options INTERFACE -fsanitize=address,undefined)
endif()

# kor_library(name DIRS ... [INCLUDE regex] [EXCLUDE regex] LINKS ...): a static library of the .cpp/.h
# files of the given folders.
function(kor_library name)
  cmake_parse_arguments(ARG "" "INCLUDE;EXCLUDE" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(ARG_INCLUDE)
    list(FILTER sources INCLUDE REGEX "${ARG_INCLUDE}")
  endif()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_DIRS})
  target_link_libraries(${name} PUBLIC kor_options ${ARG_LINKS})
endfunction()

# kor_tests(dir LINKS ...): every tst_*.cpp in dir becomes a QtTest executable registered with CTest.
function(kor_tests dir)
  cmake_parse_arguments(ARG "" "LABEL" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE kor_testkit ${ARG_LINKS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
      LABELS "${ARG_LABEL}" TIMEOUT 600)
  endforeach()
endfunction()
