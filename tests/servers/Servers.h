#pragma once
// The real servers of the SQL tests, each started once per test program in a
// folder of its own (nothing on the network, nothing shared), with the
// clients that load a dump into them and read tables back.

#include "Processes.h"

#include <memory>
#include <string>
#include <vector>

namespace dorvek::test {

// PostgreSQL 15: initdb into the folder, the server on a Unix socket there
// alone; as the user "postgres" when the tests run as root.
class TPostgres {
public:
    // Throws when the server does not start.
    TPostgres();
    // psql on the database, options before the database's name ("-f", "-c" ...).
    TRunResult Psql(const std::string& database, std::vector<std::string> options) const;
    // A new empty database.
    TRunResult CreateDatabase(const std::string& name) const;

private:
    TServerFolder folder_;
};

// MariaDB 10.11: mariadb-install-db into the folder, the server without
// networking on a Unix socket there; root without a password.
class TMariaDb {
public:
    TMariaDb();
    // The mariadb client, options before the database's name (empty: none).
    TRunResult Client(const std::string& database, std::vector<std::string> options,
                      const std::string& input = "") const;
    TRunResult CreateDatabase(const std::string& name) const;

private:
    TServerFolder folder_;
};

// The sqlite3 shell on a database file: options, then the file, then sql
// when it is not empty; standard input from input.
TRunResult Sqlite(const std::string& database, std::vector<std::string> options, const std::string& sql,
                  const std::string& input = "");

} // namespace dorvek::test
