# Warning and sanitizer flags of every target the build defines. The presets only choose the
# options below; orvex_apply_build_flags() runs once, after every target exists.
option(ORVEX_WARNINGS_AS_ERRORS "Stop the build at the first compiler warning" OFF)
set(ORVEX_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address,undefined or thread")
set(_orvex_sanitizer_choices "" "address,undefined" "thread")
set_property(CACHE ORVEX_SANITIZE PROPERTY STRINGS ${_orvex_sanitizer_choices})
if(NOT ORVEX_SANITIZE IN_LIST _orvex_sanitizer_choices)
  message(FATAL_ERROR "ORVEX_SANITIZE must be empty, address,undefined or thread")
endif()

set(_orvex_compile_flags -Wall -Wextra)
if(ORVEX_WARNINGS_AS_ERRORS)
  list(APPEND _orvex_compile_flags -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # From -O2 on, gcc 12 reports overlaps that cannot happen in the copies std::string inlines
  # into concatenations, and reads of a disengaged std::optional's payload in its own reset, known
  # faults of that compiler.
  list(APPEND _orvex_compile_flags -Wno-restrict -Wno-maybe-uninitialized)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # RE2 documents brace-initialising a LazyRE2 with its first two fields; clang counts the
  # unnamed third as missing.
  list(APPEND _orvex_compile_flags -Wno-missing-field-initializers)
endif()
set(_orvex_link_flags "")
if(ORVEX_SANITIZE)
  # A finding fails the program (ASan and UBSan stop at it, TSan exits with status 66 at the
  # end), so a test that triggers one fails.
  list(APPEND _orvex_compile_flags
       -fsanitize=${ORVEX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  list(APPEND _orvex_link_flags -fsanitize=${ORVEX_SANITIZE})
endif()
if(ORVEX_SANITIZE STREQUAL "thread")
  # Boost.Asio fences each handler call with std::atomic_thread_fence, which ThreadSanitizer does
  # not model (gcc warns); the handler queues it fences are guarded by mutexes, which it does.
  list(APPEND _orvex_compile_flags -Wno-tsan)
endif()

# The targets defined in `dir` and in the directories below it.
function(_orvex_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _orvex_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the project the flags chosen above.
function(orvex_apply_build_flags)
  _orvex_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE ${_orvex_compile_flags})
    endif()
    if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_link_options(${target} PRIVATE ${_orvex_link_flags})
    endif()
  endforeach()
endfunction()
