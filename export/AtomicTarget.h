#pragma once
// A target file that appears whole or not at all. The text goes into a hidden
// temporary file beside the target, which takes the target's name only once
// every line is in it; a run that fails or is stopped leaves the target as it
// was. The window does not use this: its export run writes the target itself.

#include "TextWriter.h"

#include <string>
#include <vector>

namespace dorvek {

// True for a target that exists and is neither a regular file nor a folder
// (a device, a FIFO, a socket), also through a link: it cannot be replaced and
// is written as it is named, without an extension of its own.
bool IsWrittenInPlace(const std::string& target);

// The folders a target needs, made so that they can be taken back.
class TMadeFolders {
public:
    // Makes every missing folder of directory, outermost first. A folder that
    // cannot be made raises EInOutError "Klasör oluşturulamadı: FOLDER" with
    // the system's error number, after the folders made before it are removed.
    void Make(const std::string& directory);
    // Removes the folders that Make made, innermost first, each only while it
    // is empty; forgets them.
    void Remove() noexcept;
    // The folders made, outermost first.
    const std::vector<std::string>& Made() const { return made_; }

private:
    std::vector<std::string> made_;
};

// Where the text is while it is written.
enum class TTemporaryFile {
    // A file without a name (O_TMPFILE) where the file system makes one,
    // linked into place once complete: a run killed outright leaves nothing.
    // Otherwise a named one, as Named.
    Unnamed,
    // Always the hidden file ".NAME.XXXXXX" beside the target.
    Named,
};

class TAtomicTarget {
public:
    // fileName as the run writes it (give it through TargetFileName first).
    // Looks at what is there now and changes nothing.
    explicit TAtomicTarget(std::string fileName, TTemporaryFile temporary = TTemporaryFile::Unnamed);
    // Discards what Commit did not take.
    ~TAtomicTarget();
    TAtomicTarget(const TAtomicTarget&) = delete;
    TAtomicTarget& operator=(const TAtomicTarget&) = delete;

    // Makes the missing folders, then the temporary file in the target's
    // folder: one without a name, or ".NAME.XXXXXX" (created anew, never an
    // existing file or link); attaches out to it. Only this process's user
    // may open it (0600) until Commit. An existing target that this process
    // may not write is refused as a plain create would be. A target that
    // exists and is no regular file (a device, a FIFO) cannot be replaced: out
    // then writes into it directly (InPlace). A symbolic link that leads
    // nowhere, or cannot be followed, is refused naming where it points: it
    // is neither replaced by a file nor followed into a file nobody named.
    // Raises EInOutError when the file cannot be made (also for a target's name too long for any folder,
    // before anything is made); the folders made for it are removed again.
    void Open(TTextWriter& out);
    // Closes out (writing out its buffer), gives the file its mode and owner
    // (those of the target it replaces, as far as this process may give them;
    // 0666 less the umask for a new one) and puts it in the target's place:
    // an unnamed file is linked there (replacing a target through a hidden
    // name it is linked to first). Raises EInOutError on failure; Discard
    // then still cleans up.
    void Commit(TTextWriter& out);
    // Removes the temporary file and the folders made for it; the target is
    // left as it was. Nothing to do after Commit or for a target written in place.
    void Discard() noexcept;

    // The file that is replaced: the target, or the file its symbolic link
    // leads to.
    const std::string& FileName() const { return fileName_; }
    // The named temporary file while it exists; empty otherwise (also while
    // the text is in an unnamed one).
    const std::string& TemporaryName() const { return temporary_; }
    // True while the text is in a file without a name.
    bool Unnamed() const { return unnamed_; }
    // True when the target is written directly, without a temporary file.
    bool InPlace() const { return inPlace_; }

private:
    std::string fileName_;
    std::string name_;           // the target's name in its folder
    std::string temporary_;      // the temporary file's path
    std::string temporaryName_;  // and its name in the folder
    TMadeFolders folders_;
    int folder_ = -1;            // the target's folder
    int fd_ = -1;
    TTemporaryFile kind_;
    bool unnamed_ = false;
    bool inPlace_ = false;
    bool exists_ = false;
    int refused_ = 0;  // errno for an existing target we may not write
    int brokenLink_ = 0; // errno for a link that cannot be followed
    unsigned mode_ = 0;
    unsigned owner_ = 0, group_ = 0;
};

} // namespace dorvek
