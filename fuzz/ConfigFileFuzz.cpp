// The settings file through load, save and load again, as the meter does it at
// a start and at the close that follows, in a temporary folder of its own:
// the show steps read the settings and place the window where they say, and
// the close saves with the window still there.
//
// Input: the bytes of "ConfigVorrim-Rozi.txt".
//
// Checked: the settings read lie within their bounds; a list of fewer than 8
// lines is not saved and the file stays as it was; a longer one is saved, the
// backup holds the file as it was, and the next load gives the same settings,
// the same lines as the first save wrote, and the lines that hold no setting
// unchanged and in their places; a second save writes the same bytes again;
// the file is never missing and no temporary file is left in the folder.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "base/NumberText.h"
#include "core/SmeterCore.h"
#include "tests/support/QuietCore.h"

namespace {

const char* const kConfig = "ConfigVorrim-Rozi.txt";
const char* const kBackup = "ConfigVorrim-Rozi.bak";
const char* const kKeys[] = {"ComCat1",       "ColorBackground", "SmeterTop", "SmeterLeft",
                             "TimerInterval", "AvgOn",           "AvgType",   "AutoSynch"};

// The folder the files are made in, and the folder the fuzzer was started in,
// which is the current one between inputs (the fuzzer writes its corpus and
// findings there).
std::string folder;
int startFolder = -1;

void RemoveFolder() {
    ::unlink((folder + "/" + kConfig).c_str());
    ::unlink((folder + "/" + kBackup).c_str());
    ::rmdir(folder.c_str());
}

// A broken check ends the run; the fuzzer keeps the input that broke it.
void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "settings file: %s\n", what);
    ::fchdir(startFolder);
    RemoveFolder();
    std::abort();
}

bool IsSettingLine(const std::string& line) {
    const std::string trimmed = TrimControl(line);
    for (const char* key : kKeys)
        if (TSmeterCore::LineStartsWith(key, trimmed))
            return true;
    return false;
}

auto SettingsOf(const TSmeterCore& c) {
    return std::make_tuple(c.FComPort, c.FWoodBox, c.FSmeterTop, c.FSmeterLeft, c.FCatInterval,
                           c.FAvgOn, c.FAvgType, c.FAutoSynch);
}

bool ReadFile(const char* path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}

void WriteFile(const char* path, const uint8_t* data, size_t size) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "cannot write the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        Check(n > 0, "cannot write the input file");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// The names in the folder besides the file and its backup.
std::vector<std::string> StrayFiles() {
    std::vector<std::string> names;
    DIR* dir = ::opendir(".");
    Check(dir != nullptr, "cannot list the folder");
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != kConfig && name != kBackup)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void CheckBounds(const TSmeterCore& c) {
    Check(c.FCatInterval >= 5 && c.FCatInterval <= 500, "interval out of bounds");
    Check(c.FAvgType >= 0 && c.FAvgType <= 5, "smoothing speed out of bounds");
    Check(c.FAutoSynch >= 0 && c.FAutoSynch <= 1, "automatic start out of bounds");
}

void LoadSaveLoad(const uint8_t* data, size_t size) {
    ::unlink(kBackup);
    WriteFile(kConfig, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);

    QuietCore first;
    Check(first.LoadConfigLines(), "the file cannot be read");
    first.FormShow();
    CheckBounds(first);
    const std::vector<std::string> loaded = first.FConfigLines;

    const bool saved = first.SaveConfig();
    std::string bytes;
    Check(ReadFile(kConfig, bytes), "the file is missing after a save");
    Check(StrayFiles().empty(), "a file besides the file and its backup is left");
    if (loaded.size() < 8) {
        Check(!saved, "a list of fewer than 8 lines was saved");
        Check(bytes == input, "a refused save changed the file");
        Check(::access(kBackup, F_OK) != 0, "a refused save made a backup");
        return;
    }
    Check(saved, "the save failed");
    std::string backup;
    Check(ReadFile(kBackup, backup) && backup == input, "the backup is not the file as it was");

    QuietCore second;
    Check(second.LoadConfigLines(), "the saved file cannot be read");
    second.FormShow();
    Check(SettingsOf(second) == SettingsOf(first), "the settings changed at the save");
    Check(second.FConfigLines == first.FConfigLines, "the lines read back differ from the saved");
    Check(second.FConfigLines.size() == loaded.size(), "the save changed the number of lines");
    for (size_t i = 0; i < loaded.size(); ++i)
        if (!IsSettingLine(loaded[i]))
            Check(second.FConfigLines[i] == loaded[i], "a line without a setting changed");

    Check(second.SaveConfig(), "the second save failed");
    std::string again;
    Check(ReadFile(kConfig, again), "the file is missing after the second save");
    Check(again == bytes, "a second save with nothing changed wrote other bytes");
    Check(StrayFiles().empty(), "a file besides the file and its backup is left");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vr-config-fuzz-XXXXXX";
    startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startFolder < 0 || !::mkdtemp(pattern.data())) {
        std::perror("temporary folder");
        std::exit(1);
    }
    folder = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(::chdir(folder.c_str()) == 0, "cannot enter the temporary folder");
    LoadSaveLoad(data, size);
    Check(::fchdir(startFolder) == 0, "cannot go back to the start folder");
    return 0;
}
