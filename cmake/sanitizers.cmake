# The test build runs with AddressSanitizer and UndefinedBehaviorSanitizer.
# The vptr check is left out: the executable exports its symbols (for backtraces), so its copies
# of standard-library templates stand in for those that WebKitGTK's libraries call, and the check
# then misreads those libraries' objects (built without RTTI) as corrupt.
if(VARNEK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
