# SPDX-License-Identifier: MIT
# The include graph of fixedtext/: no cycle, installed headers free of detail/, and the layers kept
# apart (platform -> stream -> channels -> statements; failure beside them, reaching none).
add_executable(include_graph ${PROJECT_SOURCE_DIR}/tools/include_graph.cpp)

set(INCLUDE_GRAPH_APART
  --apart fixedtext/failure.cpp fixedtext/channel.hpp
  --apart fixedtext/failure.cpp fixedtext/detail/channel_table.hpp
  --apart fixedtext/failure.cpp fixedtext/detail/stream.hpp
  --apart fixedtext/failure.cpp fixedtext/record.hpp
  --apart fixedtext/failure.cpp fixedtext/detail/format_cache.hpp
  --apart fixedtext/stream.cpp fixedtext/channel.hpp
  --apart fixedtext/stream.cpp fixedtext/failure.hpp
  --apart fixedtext/platform.cpp fixedtext/detail/stream.hpp
  --apart fixedtext/platform.cpp fixedtext/failure.hpp
  --apart fixedtext/channel_table.cpp fixedtext/record.hpp)
add_test(NAME include_graph COMMAND include_graph ${PROJECT_SOURCE_DIR} ${INCLUDE_GRAPH_APART})

# The check itself finds what it is for: a two-file cycle, an installed header reaching detail/,
# and files kept apart that meet.
set(INCLUDE_GRAPH_SAMPLE ${CMAKE_CURRENT_BINARY_DIR}/include_graph_sample)
file(WRITE ${INCLUDE_GRAPH_SAMPLE}/fixedtext/a.hpp "#include \"fixedtext/detail/b.hpp\"\n")
file(WRITE ${INCLUDE_GRAPH_SAMPLE}/fixedtext/detail/b.hpp "  #  include \"fixedtext/a.hpp\"\n")
file(WRITE ${INCLUDE_GRAPH_SAMPLE}/fixedtext/c.cpp "#include \"fixedtext/a.hpp\"\n#include <vector>\n")
add_test(NAME include_graph_finds_faults
  COMMAND include_graph ${INCLUDE_GRAPH_SAMPLE} --apart fixedtext/c.cpp fixedtext/detail/b.hpp)
set_tests_properties(include_graph_finds_faults PROPERTIES
  PASS_REGULAR_EXPRESSION "cycle: fixedtext/a.hpp -> fixedtext/detail/b.hpp -> fixedtext/a.hpp\ninstalled header reaches detail/: fixedtext/a.hpp -> fixedtext/detail/b.hpp\nkept apart, yet included: fixedtext/c.cpp -> fixedtext/a.hpp -> fixedtext/detail/b.hpp\n3 files, 3 findings")
set_tests_properties(include_graph include_graph_finds_faults PROPERTIES LABELS unit)
