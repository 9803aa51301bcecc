#pragma once
// The frame of the benchmark's small programs: one table opened, worked on
// and closed between the engine's start and exit, and timed.

#include "engine/EngineApi.h"
#include "engine/Table.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace dorvek::bench {

// Points the table at path, lets prepare set its options, opens it, runs
// work(table) and closes it. True with the seconds from Open to Close; false,
// with the failure on standard error, when anything failed.
template <class TPrepare, class TWork>
bool TimeOverTable(const char* program, const std::string& path, TPrepare prepare, TWork work, double& seconds) {
    EngineInitialise(kEngineInterfaceVersion, nullptr);
    const auto start = std::chrono::steady_clock::now();
    try {
        TTable table;
        const std::size_t slash = path.rfind('/');
        table.DatabaseName = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        table.TableName = slash == std::string::npos ? path : path.substr(slash + 1);
        prepare(table);
        table.Open();
        work(table);
        table.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        EngineExit();
        return false;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EngineExit();
    return true;
}

} // namespace dorvek::bench
