// A fuzz target's entry point without libFuzzer, for CTest: every file named
// on the command line, and every file below the folders named, in name order,
// goes through LLVMFuzzerTestOneInput once. A crash, a trap or a sanitizer's
// report ends the program as under the fuzzer; a folder that does not exist
// is passed by (a target may have no crashers kept yet).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path given = argv[i];
        std::error_code error;
        if (fs::is_regular_file(given, error)) {
            inputs.push_back(given);
            continue;
        }
        if (!fs::is_directory(given, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(given))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.' &&
                entry.path().filename() != "README.md")
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        // Said first, so that the input that ends the program is named.
        std::fprintf(stderr, "%s (%zu bytes)\n", input.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
