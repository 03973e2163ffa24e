// The join button's texts: the page's host and port checked, the connect argument built
// from the game's format, the working folder and the launch line built from the stored
// executable path and parameters, each into a buffer of exactly the size the shell gives.
#include <stdint.h>

#include "fuzz_check.h"
#include "fuzz_fields.h"
#include "ui/join_text.h"

namespace {

// Letters, digits, '.', '-' and '_' (host names with '_' resolve and are joined).
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // host, port, connect format, executable path, parameters
    FuzzFields fields(data, size, 5);
    const char* host = fields[0];
    const char* port = fields[1];

    // Nothing that could change what the command line does passes the checks.
    if (isJoinableHost(host)) {
        FUZZ_CHECK(host[0] != '\0');
        for (const char* p = host; *p != '\0'; p++) FUZZ_CHECK(isHostCharacter(*p));
    }
    if (isJoinablePort(port)) {
        size_t digits = strlen(port);
        FUZZ_CHECK(digits >= 1 && digits <= 5);
        for (const char* p = port; *p != '\0'; p++) FUZZ_CHECK(*p >= '0' && *p <= '9');
    }

    std::unique_ptr<char[]> connect(new char[CONNECT_TEXT_SIZE]);
    int built = buildConnectText(connect.get(), CONNECT_TEXT_SIZE, fields[2], host, port);
    size_t connectLength = checkedLength(connect.get(), CONNECT_TEXT_SIZE - 1);
    if (!built) FUZZ_CHECK(connectLength == 0);
    if (built) FUZZ_CHECK(connectLength >= strlen(host) + strlen(port));

    std::unique_ptr<char[]> folder(new char[WORKING_FOLDER_SIZE]);
    if (workingFolderOf(folder.get(), WORKING_FOLDER_SIZE, fields[3])) {
        size_t length = checkedLength(folder.get(), WORKING_FOLDER_SIZE - 1);
        FUZZ_CHECK(length > 0 && folder[length - 1] == '\\');
        FUZZ_CHECK(strncmp(folder.get(), fields[3], length) == 0);
    }

    std::unique_ptr<char[]> line(new char[LAUNCH_LINE_SIZE]);
    int launched = buildLaunchLine(line.get(), LAUNCH_LINE_SIZE, fields[3], connect.get(), fields[4]);
    size_t lineLength = checkedLength(line.get(), LAUNCH_LINE_SIZE - 1);
    if (!launched) {
        FUZZ_CHECK(lineLength == 0);
    } else {
        // The path stands whole between the first two quotes, so it cannot split.
        size_t pathLength = strlen(fields[3]);
        FUZZ_CHECK(strchr(fields[3], '"') == NULL);
        FUZZ_CHECK(line[0] == '"' && strncmp(line.get() + 1, fields[3], pathLength) == 0);
        FUZZ_CHECK(line[pathLength + 1] == '"');
    }
    return 0;
}
