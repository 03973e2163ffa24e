// NPP_New's reading of the page: the embed's type and attributes choose the game and give
// the server text, copied into the instance's 128-byte field and cut at its port.
#include <stdint.h>

#include "core/game_kind.h"
#include "core/text.h"
#include "fuzz_check.h"
#include "fuzz_fields.h"

enum { SERVER_FIELD_SIZE = 128, MAX_ATTRIBUTES = 16 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // type, then attribute names and values in turn
    FuzzFields fields(data, size, 1 + 2 * MAX_ATTRIBUTES);
    size_t pairs = 0;
    for (size_t offset = 0; offset < size; offset++) pairs += data[offset] == 0;
    int argc = (int)(pairs / 2 < MAX_ATTRIBUTES ? pairs / 2 : MAX_ATTRIBUTES);
    std::vector<const char*> argn, argv;
    for (int i = 0; i < argc; i++) {
        argn.push_back(fields[1 + 2 * i]);
        argv.push_back(fields[2 + 2 * i]);
    }

    std::unique_ptr<char[]> server(new char[SERVER_FIELD_SIZE]);
    server[0] = '\0';
    int kind = selectGameKind(fields[0], argc, argn.data(), argv.data(), server.get(), SERVER_FIELD_SIZE);
    FUZZ_CHECK(kind >= GAME_QUAKE3 && kind <= GAME_UNREAL);
    size_t length = checkedLength(server.get(), SERVER_FIELD_SIZE - 1);

    // The server text is the start of the last "server" or "name" value.
    const char* last = "";
    for (int i = 0; i < argc; i++) {
        if (compareNoCase(argn[i], "server") == 0 || compareNoCase(argn[i], "name") == 0) last = argv[i];
    }
    FUZZ_CHECK(strncmp(server.get(), last, length) == 0);
    FUZZ_CHECK(length == strlen(last) || length == SERVER_FIELD_SIZE - 1);

    char* port = splitServerPort(server.get());
    size_t hostLength = checkedLength(server.get(), length);
    FUZZ_CHECK(strchr(server.get(), ':') == NULL);
    if (port != NULL) {
        FUZZ_CHECK(port == server.get() + hostLength + 1);
        checkedLength(port, length - hostLength - 1);
    } else {
        FUZZ_CHECK(hostLength == length);
    }
    return 0;
}
