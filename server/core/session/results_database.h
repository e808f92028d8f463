#pragma once
// The results database "alltests": every finished run appends its results
// report after two empty lines.

#include <string>
#include <vector>

namespace quizora::srv {

inline constexpr const char* kResultsDatabaseName = "alltests";

// Appends two empty lines and the report. Several server copies may store
// at once: a lock file beside the database serialises them, and the new
// database is written beside the old one and renamed into place, so a crash
// never leaves it half-written and the old content is never lost. False
// when the database could not be read or written (it is then unchanged);
// `error` then gets the system's reason.
bool appendToResultsDatabase(const std::string& path, const std::vector<std::string>& report,
                             std::string* error = nullptr);

// The same, but where the database holds `previous` as a run of its own
// (after its two empty lines), that run is replaced by the report instead:
// a run stored once from its crash protocol and collected again later is
// kept once, complete. Without `previous` in the database it appends.
bool replaceInResultsDatabase(const std::string& path, const std::vector<std::string>& previous,
                              const std::vector<std::string>& report, std::string* error = nullptr);

}  // namespace quizora::srv
