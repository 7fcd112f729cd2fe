// Format control is part of the installed interface (fixedtext/format_control.hpp), so that the
// compile-time check of a string-literal format can run it.
#pragma once

#include "fixedtext/format_control.hpp"
