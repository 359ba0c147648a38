#pragma once
// Authored data files are JSON; a file that is missing or does not parse stops the load with its path named.

#include <nlohmann/json.hpp>
#include <string>

namespace tb {

/// Reads and parses a JSON file; throws std::runtime_error "PATH: cannot be read" or "PATH: does not parse: ...".
nlohmann::json ReadJsonFile(const std::string& path);

}  // namespace tb
