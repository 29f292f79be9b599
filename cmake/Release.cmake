# Release builds: the programs that go into the packages (scripts/package.sh), optimised, with
# their debug information split off into files beside them, and reproducible: the same
# commit gives the same bytes in any folder at any time.

# No source or build folder in the objects, the debug information or assertion texts.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
if(WIN32)
  # The PE header's TimeDateStamp stays 0 instead of the link time.
  add_link_options(-Wl,--no-insert-timestamp)
  # Each function in a section of its own, and the linker leaves out those nothing calls: the
  # programs link the engine and the static C++ library whole, and use a part of each.
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
else()
  # Debian's hardening defaults, which lintian looks for in a packaged program.
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
  message(FATAL_ERROR "A release build needs objcopy and strip for ${CMAKE_CXX_COMPILER}")
endif()

# objcopy and strip write the current time into a PE header they rewrite unless
# SOURCE_DATE_EPOCH says otherwise: 0, as the linker left it.
if(WIN32)
  set(TARNQUIL_BINUTILS_ENV ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
endif()

# After linking TARGET: its debug information goes to TARGET_FILE.debug beside it, the
# program is stripped and names that file (a .gnu_debuglink with its checksum), so a
# debugger finds it when it is put back beside the program.
function(tarnquil_split_debug_info target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TARNQUIL_BINUTILS_ENV} ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
            $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${TARNQUIL_BINUTILS_ENV} ${CMAKE_STRIP} --strip-all --remove-section=.comment $<TARGET_FILE_NAME:${target}>
    COMMAND ${TARNQUIL_BINUTILS_ENV} ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Splitting the debug information off $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()
