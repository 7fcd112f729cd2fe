// SPDX-License-Identifier: MIT
// clang 14 cannot take the views of the C++ libraries beside it (its concept checks reject
// libstdc++ 12's, and libc++ 14 keeps them experimental): the tests that make rows from views are
// compiled where the compiler can. g++ builds (release, ASan, TSan) run them all.
#pragma once

#include <version>

#if defined(__clang__) && __clang_major__ < 15
#define FIXEDTEXT_TEST_VIEWS 0
#else
#define FIXEDTEXT_TEST_VIEWS 1
#endif
