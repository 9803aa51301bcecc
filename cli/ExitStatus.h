#pragma once
// dorvek-cli's exit statuses, as its usage text lists them.

namespace dorvek::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a table was not converted, or text of the program not written
constexpr int kExitUsage = 2;   // the arguments were refused
constexpr int kExitDamaged = 3; // --salvage: every table converted, a damaged one with losses

} // namespace dorvek::cli
