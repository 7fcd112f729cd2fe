// SPDX-License-Identifier: MIT
/// @file
/// The operations on texts with which programs build their lines. Blank is code 32 only.
/// Safe from any thread; none fails except for storage (std::bad_alloc from trim_text and
/// join_text).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "fixedtext/export.hpp"

namespace fixedtext {

/// Drops trailing blanks only; leading blanks stay.
FIXEDTEXT_API std::string trim_text(std::string_view text);
/// The same without new storage: a view of the text's first characters. Never throws.
FIXEDTEXT_API std::string_view trim_text_view(std::string_view text);

/// The texts one after another, nothing inserted or removed.
FIXEDTEXT_API std::string join_text(std::initializer_list<std::string_view> texts);

/// As if the shorter text were extended with blanks; bytes compared unsigned. <0, 0 or >0.
/// Never throws.
FIXEDTEXT_API int compare_text(std::string_view a, std::string_view b);

}  // namespace fixedtext
