# The hardening distributions build with: stack protector, fortified libc
# calls, format-string checks, full RELRO with immediate binding, PIE, stack
# clash probes and control-flow protection (IBT and shadow-stack notes). On
# by default for optimised builds without sanitizers, and always for the
# Debian package (./scripts/package); the sanitizers and fuzzers bring their
# own instrumentation, with which _FORTIFY_SOURCE does not mix.
if(LUMARO_DEBIAN_PACKAGE OR (CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
                              AND NOT LUMARO_SANITIZE AND NOT LUMARO_FUZZ))
  set(lumaro_hardening_default ON)
else()
  set(lumaro_hardening_default OFF)
endif()
option(LUMARO_HARDENING "Build with the hardening flags distributions use" ${lumaro_hardening_default})

if(LUMARO_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # _FORTIFY_SOURCE needs the optimiser; a compiler that defines it already
  # is given this level instead.
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
    -Wformat -Werror=format-security
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
