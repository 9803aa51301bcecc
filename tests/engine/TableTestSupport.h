#pragma once
// Helpers shared by the engine's suites.

#include "engine/ByteSource.h"
#include "engine/Table.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dorvek::testing {

inline std::string FixturePath(const std::string& name) { return std::string(DORVEK_FIXTURES) + "/" + name; }

// A whole file; a file that cannot be read fails the test that asked.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadFixture(const std::string& name) { return ReadFile(FixturePath(name)); }

// Points the table at a file the way the export command does.
inline void PointAt(TTable& table, const std::string& path) {
    auto slash = path.rfind('/');
    table.DatabaseName = path.substr(0, slash + 1);
    table.TableName = path.substr(slash + 1);
}

inline void OpenBytes(TTable& table, const std::string& bytes, const std::string& name = "memory.db") {
    table.Open(std::make_unique<TMemorySource>(bytes), name);
}

// "name:type:size" of every field, space-separated.
inline std::string FieldList(const TTable& table) {
    std::ostringstream s;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField* f = table.Fields(i);
        s << (i ? " " : "") << f->FieldName() << ':' << int(f->DataType()) << ':' << f->Size();
    }
    return s.str();
}

// Pins the locale so that the machine's code pages are known: ANSI 1252, OEM 437.
inline void UseCLocale() {
    setenv("LC_ALL", "C", 1);
}

} // namespace dorvek::testing

#include "tests/support/ParadoxWriter.h"

#include <unistd.h>

#include <cstdio>
#include <functional>

namespace dorvek::testing {

// A fresh path in the temporary folder for a table the test writes.
inline std::string TempTablePath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/dorvek_engine_" + std::to_string(::getpid()) + "_" + name;
}

// The bytes of a table the test writer makes; fill adds its fields and records.
inline std::string WrittenTable(test::Level level, int blockSizeKb, int codePage,
                                const std::function<void(test::ParadoxWriter&)>& fill) {
    const std::string path = TempTablePath("written.db");
    {
        test::ParadoxWriter w(path, level, blockSizeKb, codePage);
        fill(w);
        w.Finish();
    }
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

} // namespace dorvek::testing
