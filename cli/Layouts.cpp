#include "Layouts.h"

#include "export/TargetFile.h"

namespace dorvek::cli {

std::string TargetExtension(const TOptions& options) { return std::string(options.Format->Extension); }

std::string TargetWithExtension(const TOptions& options, const std::string& target) {
    // The export run's own rule says whether it has one.
    if (target == "-" || TargetFileName(target) == target) return target;
    return target + TargetExtension(options);
}

} // namespace dorvek::cli
