# SPDX-License-Identifier: MIT
# Item conversions checked by the compiler: case 0 must compile; every other case must fail with
# its own message (a failure for another reason does not pass).
set(FIXEDTEXT_ITEM_CASES
  "1|a char is neither a number nor a text"
  "2|long double cannot be edited exactly"
  "3|only a pointer to char is a text"
  "4|use of deleted function|deleted"
  "5|a char is neither a number nor a text"
  "6|no matching function|could not convert|no viable|cannot convert"
  "7|a char is neither a number nor a text")
set(FIXEDTEXT_ITEM_FLAGS -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR}/include)
add_test(NAME compile_items_that_suit
         COMMAND ${CMAKE_CXX_COMPILER} ${FIXEDTEXT_ITEM_FLAGS} -DITEM_CASE=0
                 ${CMAKE_CURRENT_LIST_DIR}/compile_fail/items.cpp)
foreach(entry ${FIXEDTEXT_ITEM_CASES})
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} number)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 message)
  add_test(NAME compile_fail_item_${number}
           COMMAND ${CMAKE_CXX_COMPILER} ${FIXEDTEXT_ITEM_FLAGS} -DITEM_CASE=${number}
                   ${CMAKE_CURRENT_LIST_DIR}/compile_fail/items.cpp)
  # The compiler must fail, and for the reason named.
  set_tests_properties(compile_fail_item_${number} PROPERTIES
    PASS_REGULAR_EXPRESSION "${message}")
endforeach()
# The same cases that must compile under clang, where it is installed: its constant evaluation is
# the stricter one for the parser.
find_program(FIXEDTEXT_CLANGXX NAMES clang++ clang++-14)
if(FIXEDTEXT_CLANGXX AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_test(NAME compile_items_that_suit_clang
           COMMAND ${FIXEDTEXT_CLANGXX} ${FIXEDTEXT_ITEM_FLAGS} -DITEM_CASE=0
                   ${CMAKE_CURRENT_LIST_DIR}/compile_fail/items.cpp)
endif()
foreach(number 0 1 2 3 4 5 6 7)
  if(number EQUAL 0)
    set(name compile_items_that_suit)
  else()
    set(name compile_fail_item_${number})
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS compile)
endforeach()
if(TEST compile_items_that_suit_clang)
  set_property(TEST compile_items_that_suit_clang APPEND PROPERTY LABELS compile)
endif()
