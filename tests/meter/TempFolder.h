/*
 * Gives each test a scratch folder of its own and moves whole files as raw bytes. TempFolder makes
 * a unique folder with mkdtemp and changes into it, so the relative names a test uses land there.
 * ReadBytes and WriteBytes use binary mode so line ends pass through unchanged. Fixture reads from
 * the folder named by VR_METER_FIXTURES, which has to be defined wherever this header is compiled.
 */
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <filesystem>

// A fresh folder that is the current directory for the life of the object;
// the old current directory comes back and the folder is removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp rewrites the six X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vr-config-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        // Owner rights are added first so that folders a test left unreadable or unsearchable can
        // still be emptied; each error goes to ec, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::filesystem::path oldCwd_;
};

inline std::string ReadBytes(const std::string& path) {
    // No stream state is checked: a missing or unreadable file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // trunc makes a shorter text fully replace a longer one; write errors are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Fixture(const std::string& name) {
    return ReadBytes(std::string(VR_METER_FIXTURES) + "/" + name);
}
