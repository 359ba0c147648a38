/*
 * Reads a whole data file into memory and parses it, turning either kind of failure into one
 * exception type whose text starts with the path.
 */
#include "core/json_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tb {

nlohmann::json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": does not parse: " + e.what());
    }
}

}  // namespace tb
