#include "Servers.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace dorvek::test {

namespace {

const std::string kPostgresBin = "/usr/lib/postgresql/15/bin/";
constexpr const char* kPostgresUser = "dorvek";

void Chown(const std::string& path, const std::optional<TRunAs>& as) {
    if (as && ::chown(path.c_str(), as->Uid, as->Gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to the postgres user");
}

} // namespace

TPostgres::TPostgres() : folder_("dorvek-pg-") {
    const std::optional<TRunAs> as = PostgresUserWhenRoot();
    const std::string data = folder_ / "data", sockets = folder_ / "sock";
    std::filesystem::create_directory(data);
    std::filesystem::create_directory(sockets);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    Chown(data, as);
    Chown(sockets, as);
    TRunOptions run;
    run.As = as;
    run.Environment = {"LC_ALL=C"};
    const TRunResult init = RunProgram({kPostgresBin + "initdb", "-D", data, "-U", kPostgresUser, "--auth=trust",
                                        "--no-locale", "-E", "UTF8", "--no-sync"},
                                       run);
    if (!init.Ok()) throw std::runtime_error("initdb failed: " + init.Shown());
    std::string why;
    if (!folder_.StartServer({kPostgresBin + "postgres", "-D", data, "-k", sockets, "-c", "listen_addresses=",
                              "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"},
                             folder_ / "server.log", as, why))
        throw std::runtime_error("PostgreSQL did not start: " + why);
}

TRunResult TPostgres::Psql(const std::string& database, std::vector<std::string> options) const {
    std::vector<std::string> argv = {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", folder_ / "sock", "-U",
                                     kPostgresUser};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(database);
    TRunOptions run;
    run.Environment = {"PGTZ=UTC", "PGCLIENTENCODING=UTF8", "LC_ALL=C"};
    return RunProgram(argv, run);
}

TRunResult TPostgres::CreateDatabase(const std::string& name) const {
    return Psql("postgres", {"-c", "CREATE DATABASE \"" + name + "\""});
}

TMariaDb::TMariaDb() : folder_("dorvek-my-") {
    const bool root = ::geteuid() == 0;
    const std::string data = folder_ / "data";
    std::vector<std::string> install = {"mariadb-install-db", "--no-defaults", "--datadir=" + data,
                                        "--auth-root-authentication-method=normal", "--skip-test-db"};
    if (root) install.insert(install.begin() + 2, "--user=root");
    TRunOptions run;
    run.Environment = {"LC_ALL=C"};
    const TRunResult r = RunProgram(install, run);
    if (!r.Ok()) throw std::runtime_error("mariadb-install-db failed: " + r.Shown());
    std::vector<std::string> server = {"mariadbd", "--no-defaults", "--datadir=" + data, "--socket=" + folder_ / "sock",
                                       "--skip-networking", "--pid-file=" + folder_ / "pid", "--tmpdir=" + folder_.Path(),
                                       "--innodb-buffer-pool-size=64M", "--innodb-flush-log-at-trx-commit=0",
                                       "--skip-log-bin"};
    if (root) server.insert(server.begin() + 2, "--user=root");
    std::string why;
    if (!folder_.StartServer(server, folder_ / "server.log", std::nullopt, why))
        throw std::runtime_error("MariaDB did not start: " + why);
}

TRunResult TMariaDb::Client(const std::string& database, std::vector<std::string> options,
                            const std::string& input) const {
    std::vector<std::string> argv = {"mariadb", "--no-defaults", "--socket=" + folder_ / "sock", "-u", "root"};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!database.empty()) argv.push_back(database);
    TRunOptions run;
    run.Input = input;
    run.Environment = {"LC_ALL=C"};
    return RunProgram(argv, run);
}

TRunResult TMariaDb::CreateDatabase(const std::string& name) const {
    return Client("", {"-e", "CREATE DATABASE `" + name + "`"});
}

TRunResult Sqlite(const std::string& database, std::vector<std::string> options, const std::string& sql,
                  const std::string& input) {
    std::vector<std::string> argv = {"sqlite3", "-batch", "-bail", "-init", "/dev/null"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(database);
    if (!sql.empty()) argv.push_back(sql);
    TRunOptions run;
    run.Input = input;
    run.Environment = {"LC_ALL=C"};
    return RunProgram(argv, run);
}

} // namespace dorvek::test
