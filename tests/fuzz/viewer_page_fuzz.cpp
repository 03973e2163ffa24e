// The viewer's page reader: a page of any bytes gives either embeds within the page's
// limits or a message naming a line; the embeds place within the sizes they ask for, and
// every attribute value becomes a JSON string without raw control characters.
#include <stdint.h>

#include "fuzz_check.h"
#include "tools/viewer/page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);  // no terminator: the reader goes by length
    Page page;
    std::string error;
    if (!parsePage(text.data(), size, page, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(error.find("line ") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(page.embeds.size() <= PAGE_MAX_EMBEDS);
    FUZZ_CHECK(page.embeds.size() <= size / 7);  // "<embed>" is seven bytes
    int lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    for (const PageEmbed& embed : page.embeds) {
        FUZZ_CHECK(embed.attributes.size() <= EMBED_MAX_ATTRIBUTES);
        FUZZ_CHECK(embed.width >= 0 && embed.width <= EMBED_MAX_SIZE);
        FUZZ_CHECK(embed.height >= 0 && embed.height <= EMBED_MAX_SIZE);
        FUZZ_CHECK(embed.line >= 1 && embed.line <= lines);
        for (const EmbedAttribute& attribute : embed.attributes) {
            FUZZ_CHECK(attribute.name.size() <= size && attribute.value.size() <= size);
            std::string json = jsonString(attribute.value.c_str());
            for (size_t i = 0; i < json.size(); i++) {
                unsigned char c = (unsigned char)json[i];
                FUZZ_CHECK(c >= 0x20);
                if (c == '"') FUZZ_CHECK(i > 0 && json[i - 1] == '\\');
            }
        }
    }
    int pageWidth = 0, pageHeight = 0;
    std::vector<EmbedPlace> places = layoutEmbeds(page, 1200, &pageWidth, &pageHeight);
    FUZZ_CHECK(places.size() == page.embeds.size());
    for (size_t i = 0; i < places.size(); i++) {
        FUZZ_CHECK(places[i].x >= 0 && places[i].y >= 0);
        FUZZ_CHECK(places[i].x + page.embeds[i].width <= pageWidth);
        FUZZ_CHECK(places[i].y + page.embeds[i].height <= pageHeight);
    }
    return 0;
}
