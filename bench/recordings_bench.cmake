# OpenSSL's MD5 is the yardstick of the recordings bench.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${BENCH_TARGET} PRIVATE OpenSSL::Crypto)
