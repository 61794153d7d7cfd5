# lq_library(<name> [SOURCES ...] [EXCLUDE ...] [DEPS ...]): a static library
# named lq_<name>, whose headers are found from the source root
# ("core/Strings.h"). It is built of the files named in SOURCES (stems in the
# calling folder: "LogWindow" for LogWindow.cpp and LogWindow.h), or else of
# every .cpp and .h in the calling folder but the EXCLUDE stems.
function(lq_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
  set(stems ${ARG_SOURCES})
  if(NOT stems)
    file(GLOB files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(TRANSFORM files REPLACE "\\.(cpp|h)$" "")
    list(REMOVE_DUPLICATES files)
    set(stems ${files})
    if(ARG_EXCLUDE)
      list(REMOVE_ITEM stems ${ARG_EXCLUDE})
    endif()
  endif()
  set(sources "")
  foreach(stem ${stems})
    foreach(ext cpp h)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.${ext})
        list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.${ext})
      endif()
    endforeach()
  endforeach()
  add_library(lq_${name} STATIC ${sources})
  target_include_directories(lq_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(lq_${name} PUBLIC ${ARG_DEPS})
endfunction()

# lq_test(<name> DEPS ... [ENV ...]): one GoogleTest program of every .cpp in
# the calling folder. Tests run on Qt's offscreen platform unless ENV says
# otherwise, and find the build's Resources and host tools through the
# environment.
function(lq_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;ENV;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A test named ChildHalf... is the half of another test that runs in a
  # child process; ctest runs only the whole.
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-*.ChildHalf*"
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT})
  # gtest_discover_tests cuts its PROPERTIES at every ";", which keeps only the
  # first variable of a list, so the environment is set by a ctest include
  # file that runs after the discovered tests are defined.
  # Each program keeps its settings and custom formats in a configuration
  # folder of its own inside the build, never in the user's.
  set(config_dir ${CMAKE_BINARY_DIR}/test-config/${name})
  file(MAKE_DIRECTORY ${config_dir})
  file(CHMOD ${config_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(test_env QT_QPA_PLATFORM=offscreen LQ_RESOURCES_DIR=${LQ_RESOURCES_DIR} LQ_HOSTTOOLS_DIR=${LQ_HOSTTOOLS_DIR}
      LQ_SOURCE_DIR=${CMAKE_SOURCE_DIR} LQ_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts XDG_CONFIG_HOME=${config_dir}
      ${ARG_ENV})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_env.cmake)
  file(WRITE ${env_file}
    "if(DEFINED test_${name}_TESTS)\n  set_tests_properties(\${test_${name}_TESTS} PROPERTIES ENVIRONMENT [==[${test_env}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# lq_check_every_folder_added([OPTIONAL folder ...]): stops configuring when a
# folder of the source tree holds a CMakeLists.txt that no add_subdirectory
# line names, so that a new folder is never silently left out of the build.
# OPTIONAL names top-level folders that join only on request. Build folders
# (those holding a CMakeCache.txt, or named build*) and hidden ones are skipped.
function(lq_check_every_folder_added)
  cmake_parse_arguments(ARG "" "" "OPTIONAL" ${ARGN})
  set(added "")
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND added ${children})
    list(APPEND pending ${children})
  endwhile()

  file(GLOB roots LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
  set(missing "")
  foreach(root ${roots})
    set(path ${CMAKE_SOURCE_DIR}/${root})
    if(NOT IS_DIRECTORY ${path} OR root MATCHES "^(\\.|build)" OR EXISTS ${path}/CMakeCache.txt
       OR path STREQUAL CMAKE_BINARY_DIR OR root IN_LIST ARG_OPTIONAL)
      continue()
    endif()
    file(GLOB_RECURSE lists ${path}/CMakeLists.txt)
    foreach(list_file ${lists})
      get_filename_component(folder ${list_file} DIRECTORY)
      if(NOT folder IN_LIST added)
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${folder})
        list(APPEND missing ${shown})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing ", " shown)
    message(FATAL_ERROR "These folders have a CMakeLists.txt but no add_subdirectory line names them: ${shown}. "
                        "Add each to the CMakeLists.txt of the folder above it.")
  endif()
endfunction()
