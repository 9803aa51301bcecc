#pragma once
// A real file system that ignores letter case, for the tests that need one: a
// small FAT image (mkfs.vfat) mounted through FUSE (fusefat), unmounted again
// when the object goes, whatever the test did. Needs root, /dev/fuse and the
// two programs; Mounted() says whether it worked.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace dorvek::test {

class TFatMount {
public:
    // image and folder are made; folder is where the file system appears.
    TFatMount(const std::filesystem::path& image, const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder);
        const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.vfat '" + image.string() +
                                 "' >/dev/null 2>&1 && fusefat -o rw+ '" + image.string() + "' '" + folder.string() +
                                 "' >/dev/null 2>&1";
        mounted_ = ::access("/dev/fuse", R_OK | W_OK) == 0 && std::system(make.c_str()) == 0 && Listed();
    }
    ~TFatMount() {
        if (mounted_) std::system(("fusermount -u '" + folder_.string() + "' >/dev/null 2>&1").c_str());
    }
    TFatMount(const TFatMount&) = delete;
    TFatMount& operator=(const TFatMount&) = delete;

    bool Mounted() const { return mounted_; }

private:
    // The mount shows in the system's table.
    bool Listed() const {
        const std::string probe = "grep -q ' " + folder_.string() + " fuse' /proc/self/mounts";
        return std::system(probe.c_str()) == 0;
    }

    std::filesystem::path folder_;
    bool mounted_ = false;
};

} // namespace dorvek::test
