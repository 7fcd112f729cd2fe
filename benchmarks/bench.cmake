# bench_fixedtext: field editing and records against snprintf, to_chars, {fmt} and fprintf.
# {fmt} is a dependency of this benchmark only.
find_package(benchmark REQUIRED)
find_package(fmt REQUIRED)

file(GLOB FIXEDTEXT_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(bench_fixedtext ${FIXEDTEXT_BENCH_SOURCES})
target_link_libraries(bench_fixedtext PRIVATE fixedtext curve_samples_core benchmark::benchmark fmt::fmt)
