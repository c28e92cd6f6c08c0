// The example settings file is named where the installed program finds it,
// whatever prefix it was installed to; elsewhere (the build tree) by the path
// the build was configured with.
#include "settings/ExampleFile.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ExampleFile, FoundBesideTheInstalledProgramElseTheConfiguredPath) {
    struct Case {
        const char* what;
        const char* program; // under the scratch root; empty for none
        char example;        // at the program's relative place: 'f' file, 'd' folder, '-' none
        bool found;
    };
    const Case cases[] = {
        {"installed to another prefix", "/other/bin/vorrim-rozi", 'f', true},
        {"a prefix with a dot in its path", "/a.b/./bin/vorrim-rozi", 'f', true},
        {"no example there", "/other/bin/vorrim-rozi", '-', false},
        {"a folder in the example's place", "/other/bin/vorrim-rozi", 'd', false},
        {"no program path", "", '-', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder root;
        const std::string program = c.program[0] ? root.Path() + c.program : "";
        std::string expected = VR_EXAMPLE_PATH;
        if (!program.empty()) {
            const fs::path bin = fs::path(program).parent_path();
            fs::create_directories(bin);
            WriteBytes(program, "");
            const fs::path example = (bin / VR_BIN_TO_EXAMPLE).lexically_normal();
            fs::create_directories(example.parent_path());
            if (c.example == 'f')
                WriteBytes(example, "ComCat1=COM11;\r\n");
            else if (c.example == 'd')
                fs::create_directory(example);
            if (c.found)
                expected = example.string();
        }
        EXPECT_EQ(ExampleSettingsPath(program), expected);
    }
}

} // namespace
