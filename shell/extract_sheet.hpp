#pragma once

namespace kova::shell {

/// The child that turns a sheet's PDF on standard input into its text on standard output. It ends the process: 0 with
/// the text written, 1 without a word on any failure.
[[noreturn]] void run_extract_sheet();

}  // namespace kova::shell
