// The headless report: what each embed shows, read from its windows as a user sees it.
#include <string.h>

#include "panel/plugin_instance.h"
#include "resources/resource.h"
#include "tools/viewer/viewer.h"

namespace {

std::string quoted(const char* text) { return "\"" + jsonString(text) + "\""; }

// A text field of the instance record, read no further than its array.
std::string field(const char* text, size_t size) { return quoted(std::string(text, strnlen(text, size)).c_str()); }

std::string listColumns(HWND list) {
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    int count = header != NULL ? (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    std::string json = "[";
    for (int c = 0; c < count; c++) {
        char title[128] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = sizeof title;
        SendMessageA(list, LVM_GETCOLUMNA, c, (LPARAM)&column);
        json += (c > 0 ? ", " : "") + quoted(title);
    }
    return json + "]";
}

std::string cellText(HWND list, int row, int column) {
    char text[260] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
}

std::string listRows(HWND list) {
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    int columns = header != NULL ? (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    std::string json = "[";
    for (int r = 0; r < rows; r++) {
        json += r > 0 ? ",\n        [" : "\n        [";
        for (int c = 0; c < columns; c++) json += (c > 0 ? ", " : "") + quoted(cellText(list, r, c).c_str());
        json += "]";
    }
    return json + (rows > 0 ? "\n      ]" : "]");
}

std::string describeList(HWND site, int id) {
    HWND list = GetDlgItem(site, id);
    // A panel without a reply keeps its lists hidden.
    if (list == NULL || !IsWindowVisible(list)) return "null";
    return "{\"columns\": " + listColumns(list) + ", \"rows\": " + listRows(list) + "}";
}

// The panel's texts live in the plug-in's instance record; the viewer is built from the
// same headers as the plug-in, so it reads them for a Fragscope library only.
std::string describePanel(const EmbedSite& site) {
    const PluginInstance* record = (const PluginInstance*)site.npp.pdata;
    if (record == NULL) return "null";
    std::string port = record->port != NULL ? quoted(record->port) : "null";
    return std::string("{") + "\"status\": " + field(record->statusText, sizeof record->statusText) +
           ", \"hostName\": " + field(record->hostName, sizeof record->hostName) +
           ", \"server\": " + field(record->server, sizeof record->server) + ", \"port\": " + port +
           ", \"ping\": " + field(record->pingText, sizeof record->pingText) +
           ", \"players\": " + field(record->playerCountText, sizeof record->playerCountText) +
           ", \"maxPlayers\": " + field(record->maxPlayersText, sizeof record->maxPlayersText) + "}";
}

const char* stateName(SiteState state) {
    switch (state) {
        case SITE_RUNNING: return "running";
        case SITE_NO_PLUGIN: return "no plug-in for this type";
        case SITE_REFUSED: return "refused by the plug-in";
    }
    return "";
}

}  // namespace

std::string describeEmbed(const EmbedSite& site, bool isFragscope) {
    std::string json = "  {\"embed\": " + std::to_string(site.index) + ", \"line\": " +
                       std::to_string(site.embed->line) + ", \"type\": " + quoted(site.type.c_str()) +
                       ", \"width\": " + std::to_string(site.embed->width) +
                       ", \"height\": " + std::to_string(site.embed->height) + ",\n    \"attributes\": [";
    for (size_t i = 0; i < site.names.size(); i++)
        json += (i > 0 ? ", [" : "[") + quoted(site.names[i].c_str()) + ", " + quoted(site.values[i].c_str()) + "]";
    json += "],\n    \"state\": " + quoted(stateName(site.state));
    if (site.state == SITE_REFUSED) json += ", \"error\": " + std::to_string(site.newError);
    if (!site.statusMessage.empty()) json += ", \"statusLine\": " + quoted(site.statusMessage.c_str());
    if (site.shownMs >= 0) json += ", \"shownMs\": " + std::to_string(site.shownMs);
    bool running = site.state == SITE_RUNNING && site.hwnd != NULL;
    json += ",\n    \"panel\": " + (running && isFragscope ? describePanel(site) : std::string("null"));
    json += ",\n    \"rules\": " + (running ? describeList(site.hwnd, IDC_RULESLIST) : std::string("null"));
    json += ",\n    \"players\": " + (running ? describeList(site.hwnd, IDC_PLAYERSLIST) : std::string("null"));
    return json + "}";
}
