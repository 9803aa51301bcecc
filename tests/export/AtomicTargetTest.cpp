// A target that appears whole or not at all: the temporary file beside it,
// the mode it gets, the folders made for it and taken back.

#include "TempDir.h"
#include "engine/Exceptions.h"
#include "export/AtomicTarget.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvek;
using namespace dorvek::test;
namespace fs = std::filesystem;

namespace {

// The names in a folder.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// While it lives the process has no descriptor left to open.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        rlimit none = old_;
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    }
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

// The umask of a new file, for one test.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

TEST(AtomicTarget, TheTextAppearsUnderTheTargetsNameOnlyWhenCommitted) {
    TempDir dir;
    Umask mask(027);
    TAtomicTarget target(dir / "liste.csv", TTemporaryFile::Named);
    TTextWriter out;
    target.Open(out);
    EXPECT_FALSE(target.InPlace());
    // Hidden, beside the target, named after it.
    const fs::path temporary = target.TemporaryName();
    EXPECT_EQ(temporary.parent_path(), dir.path());
    const std::string name = temporary.filename().string();
    EXPECT_EQ(name.rfind(".liste.csv.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(".liste.csv.").size() + 6) << name;
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});
    EXPECT_FALSE(target.Unnamed());
    // Until it is whole, only this user may open it.
    EXPECT_EQ(Mode(target.TemporaryName()), 0600u);

    out.Write("Ad\r\nbir\r\n");
    out.Flush();
    EXPECT_EQ(ReadFile(target.TemporaryName()), "Ad\r\nbir\r\n");
    EXPECT_FALSE(fs::exists(dir / "liste.csv"));
    target.Commit(out);

    EXPECT_EQ(ReadFile(dir / "liste.csv"), "Ad\r\nbir\r\n");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"liste.csv"});
    EXPECT_EQ(target.TemporaryName(), "");
    // 0666 less the umask, as for any new file.
    EXPECT_EQ(Mode(dir / "liste.csv"), 0640u);
}

// Where the file system makes a file without a name, nothing shows in the
// folder until the text is whole: a run killed outright leaves nothing. A new
// target gets its name at once, an existing one is replaced.
TEST(AtomicTarget, AnUnnamedFileIsLinkedIntoPlaceWhenCommitted) {
    TempDir dir;
    Umask mask(027);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new");
        if (existing) {
            WriteFile(dir / "liste.csv", "previous");
            ASSERT_EQ(::chmod((dir / "liste.csv").c_str(), 0604), 0);
        }
        const std::set<std::string> before = Names(dir.path());
        TAtomicTarget target(dir / "liste.csv");
        TTextWriter out;
        target.Open(out);
        if (!target.Unnamed()) GTEST_SKIP() << "the file system makes no file without a name";
        EXPECT_EQ(target.TemporaryName(), "");
        out.Write("Ad\r\nbir\r\n");
        out.Flush();
        EXPECT_EQ(Names(dir.path()), before);
        target.Commit(out);
        EXPECT_FALSE(target.Unnamed());
        EXPECT_EQ(ReadFile(dir / "liste.csv"), "Ad\r\nbir\r\n");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"liste.csv"});
        EXPECT_EQ(Mode(dir / "liste.csv"), existing ? 0604u : 0640u);
    }
}

// Discarded, or gone out of scope without Commit.
TEST(AtomicTarget, WhatIsNotCommittedLeavesThePreviousFileAsItWas) {
    TempDir dir;
    WriteFile(dir / "t.csv", "previous");
    for (const TTemporaryFile kind : {TTemporaryFile::Named, TTemporaryFile::Unnamed})
    for (const bool discard : {true, false}) {
        {
            TAtomicTarget target(dir / "t.csv", kind);
            TTextWriter out;
            target.Open(out);
            out.Write(std::string(1000, 'x'));
            out.Flush();
            if (discard) {
                target.Discard();
                EXPECT_EQ(target.TemporaryName(), "");
                target.Discard(); // twice is harmless
            }
        }
        EXPECT_EQ(ReadFile(dir / "t.csv"), "previous") << discard;
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t.csv"}) << discard;
    }
}

// A write that fails mid-way (here: the file size limit) reaches neither the
// target nor the folder.
TEST(AtomicTarget, AFailedWriteLeavesNothingBehind) {
    TempDir dir;
    WriteFile(dir / "t.csv", "previous");
    for (const TTemporaryFile kind : {TTemporaryFile::Named, TTemporaryFile::Unnamed}) {
        TAtomicTarget target(dir / "t.csv", kind);
        TTextWriter out;
        target.Open(out);
        {
            FileSizeLimit limit(100);
            out.Write(std::string(100, 'x'));
            out.Flush();
            EXPECT_THROW(out.Write(std::string(200, 'y')), EInOutError);
        }
        target.Discard();
        EXPECT_EQ(ReadFile(dir / "t.csv"), "previous");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t.csv"});
    }
}

// The replacement keeps what a create over the old file would have kept: its
// mode and, where this process may give it (as root), its owner; but only
// once it is whole.
TEST(AtomicTarget, AReplacedFileKeepsItsModeAndOwner) {
    TempDir dir;
    Umask mask(022);
    const bool root = ::geteuid() == 0;
    for (const TTemporaryFile kind : {TTemporaryFile::Named, TTemporaryFile::Unnamed}) {
        WriteFile(dir / "t.csv", "previous");
        ASSERT_EQ(::chmod((dir / "t.csv").c_str(), 0604), 0);
        if (root) {
            ASSERT_EQ(::chown((dir / "t.csv").c_str(), 65534, 65534), 0);
        }
        TAtomicTarget target(dir / "t.csv", kind);
        TTextWriter out;
        target.Open(out);
        if (kind == TTemporaryFile::Named) {
            struct stat st {};
            ASSERT_EQ(::stat(target.TemporaryName().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        out.Write("new");
        target.Commit(out);
        EXPECT_EQ(ReadFile(dir / "t.csv"), "new");
        EXPECT_EQ(Mode(dir / "t.csv"), 0604u);
        if (root) {
            struct stat st {};
            ASSERT_EQ(::stat((dir / "t.csv").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t.csv"});
    }
}

// Another user who sees the temporary file appear cannot open it, even where
// the target it replaces is readable by all: its contents are the new
// target's, which may be meant for fewer eyes than the folder has.
TEST(AtomicTarget, AnotherUserCannotOpenTheTemporaryFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    Umask mask(022);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    TAtomicTarget target(dir / "t.csv", TTemporaryFile::Named);
    TTextWriter out;
    target.Open(out);
    out.Write("secret");
    out.Flush();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::open(target.TemporaryName().c_str(), O_RDONLY);
        ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    target.Commit(out);
    EXPECT_EQ(Mode(dir / "t.csv"), 0644u);
}

// A link stays a link; the file it leads to gets the text.
TEST(AtomicTarget, ALinkLeadsToTheFileThatIsReplaced) {
    TempDir dir;
    fs::create_directories(dir / "real");
    WriteFile(dir / "real/t.csv", "previous");
    fs::create_symlink(dir / "real/t.csv", dir / "link.csv");
    TAtomicTarget target(dir / "link.csv", TTemporaryFile::Named);
    TTextWriter out;
    target.Open(out);
    EXPECT_EQ(fs::path(target.TemporaryName()).parent_path(), fs::canonical(dir / "real"));
    out.Write("new");
    target.Commit(out);
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(ReadFile(dir / "real/t.csv"), "new");
    EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"t.csv"});
}

// A device cannot be replaced by a file: it is written as it is.
TEST(AtomicTarget, ATargetThatIsNoRegularFileIsWrittenInPlace) {
    TAtomicTarget target("/dev/null");
    EXPECT_TRUE(target.InPlace());
    TTextWriter out;
    target.Open(out);
    EXPECT_EQ(target.TemporaryName(), "");
    out.Write("gone");
    target.Commit(out);
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(AtomicTarget, RefusedTargets) {
    TempDir dir;
    fs::create_directories(dir / "folder.csv");
    WriteFile(dir / "plain", "x");
    struct Case {
        std::string target;
        int error;
        std::string message;
    };
    // A link that leads nowhere (or round in a loop) is named with where it points.
    fs::create_symlink("yok/t.csv", dir / "bos.csv");
    fs::create_symlink("dongu.csv", dir / "dongu.csv");
    const Case cases[] = {
        {dir / "folder.csv", EISDIR, "I/O error 21"},
        {dir / "plain/t.csv", ENOTDIR, "I/O error 20"},
        {dir / ("new/" + std::string(NAME_MAX + 1, 'n') + ".csv"), ENAMETOOLONG, "Invalid filename"},
        {dir / "bos.csv", ENOENT, "Hedef, izlenemeyen bir sembolik bağ: " + (dir / "bos.csv") + " -> yok/t.csv"},
        {dir / "dongu.csv", ELOOP, "Hedef, izlenemeyen bir sembolik bağ: " + (dir / "dongu.csv") + " -> dongu.csv"},
    };
    for (const Case& c : cases) {
        TAtomicTarget target(c.target);
        TTextWriter out;
        try {
            target.Open(out);
            ADD_FAILURE() << c.target << " was opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.error) << c.target;
            EXPECT_EQ(e.what(), c.message) << c.target;
        }
    }
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"folder.csv", "plain", "bos.csv", "dongu.csv"}));
    EXPECT_TRUE(fs::is_symlink(dir / "bos.csv"));
}

// The longest name a folder takes still gets its temporary file: the stem is cut.
TEST(AtomicTarget, TheLongestNameStillGetsAHiddenTemporaryFile) {
    TempDir dir;
    // A Turkish letter (2 bytes) where the cut falls.
    const std::string name = std::string(246, 'a') + "\xC5\x9F" + std::string(NAME_MAX - 248, 'b');
    ASSERT_EQ(name.size(), static_cast<std::size_t>(NAME_MAX));
    TAtomicTarget target(dir / name, TTemporaryFile::Named);
    TTextWriter out;
    target.Open(out);
    const std::string temporary = fs::path(target.TemporaryName()).filename().string();
    EXPECT_EQ(temporary.size(), 1 + 246 + 1 + 6u) << "cut before the letter";
    EXPECT_EQ(temporary.substr(0, 248), "." + std::string(246, 'a') + ".");
    out.Write("x");
    target.Commit(out);
    EXPECT_EQ(ReadFile(dir / name), "x");

    // An unnamed file replacing it goes through the same cut hidden name.
    TAtomicTarget again(dir / name);
    again.Open(out);
    out.Write("y");
    again.Commit(out);
    EXPECT_EQ(ReadFile(dir / name), "y");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});
}

TEST(AtomicTarget, TheFoldersMadeForTheTargetAreTakenBackWithIt) {
    TempDir dir;
    fs::create_directories(dir / "a");
    {
        TAtomicTarget target(dir / "a/b/c/t.csv");
        TTextWriter out;
        target.Open(out);
        EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
        out.Write("x");
    }
    // Only what the target made: "a" was there before.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"a"});
    EXPECT_TRUE(Names(dir / "a").empty());

    // Committed, they stay.
    TAtomicTarget target(dir / "a/b/t.csv");
    TTextWriter out;
    target.Open(out);
    target.Commit(out);
    EXPECT_EQ(ReadFile(dir / "a/b/t.csv"), "");
}

// A folder that cannot be made is named with its own error, and a file that
// cannot be made after its folders were takes them back.
TEST(AtomicTarget, FailuresAfterSomeFoldersWereMadeRemoveThem) {
    TempDir dir;
    TMadeFolders folders;
    const std::string tooLong = std::string(NAME_MAX + 1, 'x');
    try {
        folders.Make(dir / ("n1/n2/" + tooLong + "/n3"));
        ADD_FAILURE() << "made";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ENAMETOOLONG);
        EXPECT_EQ(e.what(), "Klasör oluşturulamadı: " + (dir / ("n1/n2/" + tooLong)));
    }
    EXPECT_TRUE(folders.Made().empty());
    EXPECT_TRUE(Names(dir.path()).empty());

    TAtomicTarget target(dir / "n1/n2/t.csv");
    TTextWriter out;
    try {
        NoFreeDescriptor none;
        target.Open(out);
        ADD_FAILURE() << "opened";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, EMFILE);
        EXPECT_EQ(e.what(), std::string("Too many open files"));
    }
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(AtomicTarget, MadeFoldersOutermostFirst) {
    TempDir dir;
    TMadeFolders folders;
    folders.Make(dir / "x//y/z");
    EXPECT_EQ(folders.Made(), (std::vector<std::string>{dir / "x", dir / "x//y", dir / "x//y/z"}));
    folders.Make(dir / "x/y/z"); // all there: nothing more
    EXPECT_EQ(folders.Made().size(), 3u);
    WriteFile(dir / "x/y/kept", "");
    folders.Remove();
    // A folder that is no longer empty stays, and so do those around it.
    EXPECT_TRUE(fs::exists(dir / "x/y/kept"));
    EXPECT_FALSE(fs::exists(dir / "x/y/z"));
    EXPECT_TRUE(folders.Made().empty());
}
