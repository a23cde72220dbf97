# Fails, naming each one, when a header under SOURCE_DIR holds a using-directive: a header that includes it
# would bring a whole namespace into every file that includes that header.
file(GLOB_RECURSE headers ${SOURCE_DIR}/*.h)
set(offenders)
foreach(header ${headers})
  file(STRINGS ${header} directives REGEX "^[ \t]*using[ \t]+namespace[ \t]")
  if(directives)
    list(APPEND offenders ${header})
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "using-directive in a header:\n  ${listed}")
endif()
