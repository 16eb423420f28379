# Build settings: the one place where each is defined. Programs read them from
# the generated header <orvane/settings.h>, scripts from settings.json in the
# build directory. Override with the environment variable of the same name
# when calling ./orvane (it passes them on to cmake).
set(ORVANE_WEB_ORIGIN "https://orvane.example" CACHE STRING
    "The product's web origin, where the web deployment and the account API live")
set(ORVANE_ACCOUNT_ORIGIN "${ORVANE_WEB_ORIGIN}" CACHE STRING
    "Origin of the account API (tests set a loopback address)")

foreach(origin ORVANE_WEB_ORIGIN ORVANE_ACCOUNT_ORIGIN)
  if(NOT ${origin} MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${origin} must be a scheme, a host and an optional port, without a path: '${${origin}}'")
  endif()
endforeach()

set(ORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/settings.h.in" "${ORVANE_GENERATED_DIR}/orvane/settings.h" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/settings.json.in" "${CMAKE_BINARY_DIR}/settings.json" @ONLY)
