# SPDX-License-Identifier: MIT
# A string-literal record format is checked while the program compiles: each case below is a
# statement that must not compile, and the compiler's message must name the failure. The cases
# that must compile show that the check refuses nothing it should take. clang, when present,
# compiles them too.
set(FORMAT_CHECK_DIR ${CMAKE_CURRENT_BINARY_DIR}/compile_time_formats)
find_program(FORMAT_CHECK_CLANG clang++)

function(format_check_source name code out)
  set(source ${FORMAT_CHECK_DIR}/${name}.cpp)
  file(WRITE ${source} "#include <array>\n#include <cstdio>\n#include <span>\n#include <string>\n#include <vector>\n#include \"fixedtext/fixedtext.hpp\"\n\n"
                       "std::string statement_under_test(fixedtext::output_file& file, const std::string& text) {\n"
                       "    (void)file;\n    (void)text;\n    ${code};\n    return {};\n}\n")
  set(${out} ${source} PARENT_SCOPE)
endfunction()

function(format_check_command compiler source out)
  set(${out} ${compiler} -std=c++20 -fsyntax-only -I${PROJECT_SOURCE_DIR}/include ${source} PARENT_SCOPE)
endfunction()

# name, the regular expression the compiler's output must match, the statement.
function(format_must_not_compile name expected code)
  # The expected texts are g++'s wording; clang's own cases follow below.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  format_check_source(${name} "${code}" source)
  format_check_command(${CMAKE_CXX_COMPILER} ${source} command)
  add_test(NAME compile_time_format.${name} COMMAND ${command})
  set_tests_properties(compile_time_format.${name} PROPERTIES LABELS unit)
  set_tests_properties(compile_time_format.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endfunction()

function(format_must_not_compile_with_clang name expected code)
  if(NOT FORMAT_CHECK_CLANG)
    return()
  endif()
  format_check_source(clang_${name} "${code}" source)
  format_check_command(${FORMAT_CHECK_CLANG} ${source} command)
  add_test(NAME compile_time_format.clang_${name} COMMAND ${command})
  set_tests_properties(compile_time_format.clang_${name} PROPERTIES LABELS unit)
  set_tests_properties(compile_time_format.clang_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endfunction()

function(format_must_compile name code)
  format_check_source(${name} "${code}" source)
  format_check_command(${CMAKE_CXX_COMPILER} ${source} command)
  add_test(NAME compile_time_format.${name} COMMAND ${command})
  set_tests_properties(compile_time_format.${name} PROPERTIES LABELS unit)
  if(FORMAT_CHECK_CLANG)
    format_check_command(${FORMAT_CHECK_CLANG} ${source} command)
    add_test(NAME compile_time_format.clang_${name} COMMAND ${command})
    set_tests_properties(compile_time_format.clang_${name} PROPERTIES LABELS unit)
  endif()
endfunction()

# The message is the literal the compiler quotes; the position is the subscript it names: the
# caret's column counted from 1, or the item's number.
function(format_fails name message where value code)
  format_must_not_compile(${name}
    "${message}.*subscript value [^0-9]*${value}[^0-9]* is outside the bounds of array [^a-z_]*${where}" "${code}")
endfunction()

format_fails(missing_parenthesis "Missing initial left parenthesis in format" caret_column 1
  [[return fixedtext::format("3F12.6)", 1.0f)]])
format_fails(width_required "Nonnegative width required in format" caret_column 3
  [[return fixedtext::format("(I)", 1)]])
format_fails(period_required "Period required in format" caret_column 4
  [[file.write("(F8)", 1.0f)]])
format_fails(minimum_digits "Minimum digits exceeds field width" caret_column 5
  [[file.write("(I5.6)", 1)]])
format_fails(zero_width "Zero width in format descriptor" caret_column 3
  [[file.write("(A0)", "x")]])
format_fails(unexpected_element "Unexpected element \\(under the caret\\) in format" caret_column 3
  [[file.write("(3Q12.6)", 1.0f, 2.0f, 3.0f)]])
format_fails(zero_repeat "Expected P edit descriptor in format" caret_column 2
  [[file.write("(0I5)", 1)]])
format_fails(unexpected_end "Unexpected end of format string" caret_column 3
  [[return fixedtext::format("(I5", 1)]])
format_fails(value_too_large "Value too large in format" caret_column 13
  [[return fixedtext::format("(I99999999999)", 1)]])
format_fails(insufficient_descriptors "Insufficient data descriptors in format after reversion" caret_column 1
  [[return fixedtext::format("()", 1)]])
format_fails(exhausted_descriptors "Exhausted data descriptors in format" caret_column 5
  [[return fixedtext::format("(I5,())", 1, 2)]])
format_fails(real_under_i "Expected INTEGER for item in formatted transfer, got REAL" item_number 1
  [[file.write("(I5)", 0.5f)]])
format_fails(integer_under_f "Expected REAL for item in formatted transfer, got INTEGER" item_number 1
  [[return fixedtext::format("(F12.6)", 1)]])
format_fails(text_under_f "Expected REAL for item in formatted transfer, got CHARACTER" item_number 2
  [[return fixedtext::format("(2F12.6)", 1.0f, "x")]])
format_fails(integer_under_a "Expected CHARACTER for item in formatted transfer, got INTEGER" item_number 1
  [[fixedtext::format_to(text.begin(), "(A)", 7)]])
format_fails(text_after_reversion "Expected INTEGER for item in formatted transfer, got CHARACTER" item_number 4
  [[return fixedtext::format("(2I3)", 1, 2, 3, "x")]])
# Input formats: neither a literal nor a width of 0 can be read; targets are checked as items are,
# up to a range whose count only the run time knows.
format_fails(literal_in_input "Literal not allowed in input format" caret_column 5
  [[int n = 0; fixedtext::scan(text, "(I3,'x')", n)]])
format_fails(hollerith_in_input "Literal not allowed in input format" caret_column 6
  [[int n = 0; fixedtext::scan(text, "(I3,1Hx)", n)]])
format_fails(zero_width_in_input "Positive width required in input format" caret_column 2
  [[int n = 0; fixedtext::scan(text, "(I0)", n)]])
format_fails(integer_into_f "Expected REAL for item in formatted transfer, got INTEGER" item_number 2
  [[int n = 0; int m = 0; fixedtext::scan(text, "(I3,F5.1)", n, m)]])
format_fails(text_after_an_array "Expected INTEGER for item in formatted transfer, got CHARACTER" item_number 3
  [[std::array<int, 2> a{}; std::string s; fixedtext::input_file in{stdin}; in.read("(I3)", a, s)]])
format_must_not_compile(const_target "a target must be writable"
  [[const int n = 0; fixedtext::scan(text, "(I3)", n)]])
format_must_not_compile(char_target "a char is neither a number nor a text"
  [[char c = 0; fixedtext::scan(text, "(I3)", c)]])
format_must_not_compile(temporary_target "constraints not satisfied|no matching function"
  [[fixedtext::scan(text, "(I3)", 5)]])

# A text that is not a constant cannot be checked: it has to say so with fixedtext::runtime.
format_must_not_compile(run_time_text_unmarked "not a constant expression|is not a constant expression"
  [[return fixedtext::format(text, 1)]])

# clang says it its own way: the element past the array, and the call with its values.
format_must_not_compile_with_clang(unexpected_element
  "cannot refer to element 3 of array of 1 element.*in call to 'record_format_error\\(&\"Unexpected element \\(under the caret\\) in format\"\\[0\\], 2\\)'"
  [[file.write("(3Q12.6)", 1.0f, 2.0f, 3.0f)]])
format_must_not_compile_with_clang(text_after_reversion
  "cannot refer to element 4 of array of 1 element.*in call to 'item_error\\(&\"Expected INTEGER for item in formatted transfer, got CHARACTER\"\\[0\\], 4\\)'"
  [[return fixedtext::format("(2I3)", 1, 2, 3, "x")]])

format_must_compile(well_formed_formats [[
    file.write("(3F12.6)", 0.2f, -0.958924f, 10.0f);
    file.write(" ( 2 f16.6 ) trailing", 1.0f, 2.0f);
    file.write("(A,I8)", "Iteracja numer ", 1);
    file.write("(I8.8)", 1);
    file.write("(2I3)", 1, 2, 3);
    file.write("(I2,2(A,I2))", 1, "a", 2, "b", 3);
    file.write("(A)", text);
    file.write("(I3)");
    // Items whose kind only the run time knows, and formats made at run time.
    file.write("(I5)", fixedtext::item(2.5f));
    file.write(fixedtext::runtime(text), 1);
    int n = 0;
    double x = 0;
    std::vector<int> row(2);
    std::array<float, 2> pair{};
    bool flag = false;
    std::string word;
    fixedtext::scan(text, "(I5,2F8.3,L2,A)", n, pair, flag, word);
    fixedtext::scan(text, "(2I5/(F8.3))", row, x, x);
    // After a range of a run-time count the alignment is checked when the statement runs.
    fixedtext::scan(text, "(I5)", row, x);
    fixedtext::scan(text, fixedtext::runtime(text), n);
    fixedtext::scan(text, "(I5)", std::span<int>(row));
    return fixedtext::format(fixedtext::runtime("(I5"), 1)]])
