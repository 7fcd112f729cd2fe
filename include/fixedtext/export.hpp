// SPDX-License-Identifier: MIT
/// @file
/// FIXEDTEXT_API: what the shared library exports. It is built with hidden visibility, so only the
/// functions and classes of the interface that carry the mark are seen from outside.
#pragma once

#if defined(__GNUC__) && !defined(_WIN32)
/// Marks a function or class of the interface as exported from the shared library.
#define FIXEDTEXT_API __attribute__((visibility("default")))
#else
/// Marks a function or class of the interface as exported from the shared library.
///
/// Empty here: a Windows DLL of the library exports every symbol of its own, and other compilers
/// have no visibility.
#define FIXEDTEXT_API
#endif
