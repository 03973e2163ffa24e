// The panel's server title from the host name a reply gave and the page's server and
// port, into buffers of every size from the smallest allowed to the panel's.
#include <stdint.h>

#include "fuzz_check.h"
#include "fuzz_fields.h"
#include "ui/server_title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t titleSize = 4 + data[0] % (SERVER_TITLE_SIZE - 3);  // 4 to SERVER_TITLE_SIZE
    FuzzFields fields(data + 1, size - 1, 3);  // host, server, port
    std::unique_ptr<char[]> title(new char[titleSize]);
    composeServerTitle(title.get(), titleSize, fields[0], fields[1], fields[2]);
    size_t length = checkedLength(title.get(), titleSize - 1);

    // An address that fits ends the title whole.
    std::string address = std::string(fields[1]) + ":" + fields[2];
    if (address.size() <= titleSize - 1) {
        FUZZ_CHECK(length >= address.size());
        FUZZ_CHECK(memcmp(title.get() + length - address.size(), address.data(), address.size()) == 0);
    }
    return 0;
}
