// Fixed-form text output: record formats, exact field editing, text channels and failures.
#pragma once

#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/field_editing.hpp"
#include "fixedtext/format_notation.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/record.hpp"
#include "fixedtext/statement.hpp"
#include "fixedtext/text_operations.hpp"
