// SPDX-License-Identifier: MIT
// The version header is reachable and names the version this consumer was given.
#include <string_view>

#include <fixedtext/version.hpp>

static_assert(std::string_view(FIXEDTEXT_VERSION) == FIXEDTEXT_EXPECTED_VERSION);
static_assert(FIXEDTEXT_VERSION_MAJOR >= 1 && FIXEDTEXT_VERSION_MINOR >= 0 && FIXEDTEXT_VERSION_PATCH >= 0);
