# SPDX-License-Identifier: MIT
# The include graph of include/ and src/: no cycle, installed headers free of src/, the layers
# kept apart (platform -> stream -> channels -> statements; failure beside them, reaching none;
# reading beside statements, which never reach it, itself reaching no channel), and the chief
# header of the C++ interface free of the statement interface.
add_executable(include_graph ${PROJECT_SOURCE_DIR}/tools/include_graph.cpp)

set(INCLUDE_GRAPH_APART
  --apart failure/ fixedtext/channel.hpp
  --apart failure/ channels/
  --apart failure/ stream/
  --apart failure/ statements/
  --apart failure/ fixedtext/record.hpp
  --apart failure/ notation/format_cache.hpp
  --apart stream/ channels/
  --apart stream/ fixedtext/channel.hpp
  --apart stream/ fixedtext/failure.hpp
  --apart platform/ stream/
  --apart platform/ channels/
  --apart platform/ fixedtext/failure.hpp
  --apart channels/channel_table.cpp fixedtext/record.hpp
  --apart notation/ channels/
  --apart editing/ channels/
  --apart editing/ statements/
  --apart editing/ reading/
  --apart statements/ reading/
  --apart reading/ channels/
  --apart reading/ stream/
  --apart fixedtext/fixedtext.hpp fixedtext/statements.hpp
  --apart fixedtext/fixedtext.hpp fixedtext/channel.hpp
  --apart fixedtext/fixedtext.hpp fixedtext/record.hpp
  --apart fixedtext/fixedtext.hpp fixedtext/statement.hpp
  --apart fixedtext/fixedtext.hpp fixedtext/failure.hpp
  --apart fixedtext/fixedtext.hpp fixedtext/text_operations.hpp)
add_test(NAME include_graph COMMAND include_graph ${PROJECT_SOURCE_DIR} ${INCLUDE_GRAPH_APART})

# The check itself finds what it is for: a two-file cycle, an installed header reaching src/,
# and a file kept apart from a folder that meets it.
set(INCLUDE_GRAPH_SAMPLE ${CMAKE_CURRENT_BINARY_DIR}/include_graph_sample)
file(WRITE ${INCLUDE_GRAPH_SAMPLE}/include/fixedtext/a.hpp "#include \"layer/b.hpp\"\n")
file(WRITE ${INCLUDE_GRAPH_SAMPLE}/src/layer/b.hpp "  #  include \"fixedtext/a.hpp\"\n")
file(WRITE ${INCLUDE_GRAPH_SAMPLE}/src/other/c.cpp "#include \"fixedtext/a.hpp\"\n#include <vector>\n")
add_test(NAME include_graph_finds_faults
  COMMAND include_graph ${INCLUDE_GRAPH_SAMPLE} --apart other/c.cpp layer/)
set_tests_properties(include_graph_finds_faults PROPERTIES
  PASS_REGULAR_EXPRESSION "cycle: fixedtext/a.hpp -> layer/b.hpp -> fixedtext/a.hpp\ninstalled header reaches src/: fixedtext/a.hpp -> layer/b.hpp\nkept apart, yet included: other/c.cpp -> fixedtext/a.hpp -> layer/b.hpp\n3 files, 3 findings")
set_tests_properties(include_graph include_graph_finds_faults PROPERTIES LABELS unit)
