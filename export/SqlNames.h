#pragma once
// The names of an SQL dump: the table's and the fields' names as each dialect
// can hold them, made unique, and quoted.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace dorvek {

enum class TSqlDialect { PostgreSql, MySql, Sqlite };

// The name as the dialect and its client keep it, unquoted: well-formed UTF-8
// (an ill-formed sequence becomes U+FFFD), never empty ("_"), and
//   PostgreSQL: at most 63 bytes (the server would cut a longer one);
//   MySQL: at most 64 characters, none beyond U+FFFF (U+FFFD instead), no
//     trailing spaces (each becomes "_"), CR LF as LF;
//   SQLite: CR LF as LF.
// The mariadb client and the sqlite3 shell drop a CR before an LF, so the
// name is written as they would read it.
std::string SqlName(TSqlDialect dialect, std::string_view name);

// The identifier in the dialect's quotes ("..." or `...`), the quote inside it doubled.
void AppendQuotedName(std::string& out, TSqlDialect dialect, std::string_view name);

// Names of one scope (the tables of a dump, the columns of a table), unique as
// the dialects compare them (ASCII letters in either case are the same): a
// name already taken gets "_" and the smallest number that makes it free,
// within the dialect's length.
class TSqlNameSet {
public:
    explicit TSqlNameSet(TSqlDialect dialect) : dialect_(dialect) {}
    // SqlName of the name, made unique in the set and taken.
    std::string Take(std::string_view name);

private:
    TSqlDialect dialect_;
    std::unordered_set<std::string> taken_;            // folded
    std::unordered_map<std::string, int> lastSuffix_;  // folded base -> last number given
};

} // namespace dorvek
