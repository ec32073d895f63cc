# The audio bench compares the codecs with spandsp's.
pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::SPANDSP)
