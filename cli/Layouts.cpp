#include "Layouts.h"

#include "export/AtomicTarget.h"
#include "export/TargetFile.h"

namespace dorvek::cli {

std::string TargetExtension(const TOptions& options) { return std::string(options.Format->Extension); }

std::string TargetWithExtension(const TOptions& options, const std::string& target) {
    // The export run's own rule says whether it has one; a device or a FIFO keeps its name.
    if (target == "-" || TargetFileName(target) == target || IsWrittenInPlace(target)) return target;
    return target + TargetExtension(options);
}

} // namespace dorvek::cli
