// The headless report: what each embed shows, read through its scriptable object as a
// page's script reads it. Scripts get UTF-8, the panel's texts decoded by its rule, and
// the report writes that UTF-8 (jsonString passes well-formed UTF-8 as it is).
#include <string.h>

#include "core/text.h"
#include "tools/viewer/script_host.h"
#include "tools/viewer/viewer.h"

namespace {

typedef std::vector<std::string> Cells;

std::string quoted(const std::string& text) { return "\"" + jsonString(text.c_str()) + "\""; }


// Reads the panel through its scriptable object; each accessor asks the object anew, so every
// value reflects the panel at the moment it is read.
struct PanelReader {
    NPP npp;
    NPObject* object;

    std::string text(const char* name) const { return scriptProperty(npp, object, name).text; }
    // A figure as the panel shows it: its number, or nothing while no reply shows.
    std::string figure(const char* name) const {
        ScriptValue value = scriptProperty(npp, object, name);
        // Whole numbers only: the double is truncated, and a non-number gives an empty string,
        // which the report then quotes as empty text.
        return value.kind == ScriptValue::NUMBER ? std::to_string((long long)value.number) : std::string();
    }
    int count(const char* name) const {
        ScriptValue value = scriptProperty(npp, object, name);
        // A missing or non-number count gives 0, and rows then reads no rows.
        return value.kind == ScriptValue::NUMBER ? (int)value.number : 0;
    }
    std::vector<Cells> rows(const char* countName, const char* method) const {
        std::vector<Cells> rows;
        int total = count(countName);
        for (int i = 0; i < total; i++) {
            // Each row comes from calling the method with its index, 0 to count - 1, and the
            // call's list holds the row's cells.
            ScriptValue row = scriptCall(npp, object, method, {scriptInt(i)});
            Cells cells;
            for (const std::string& cell : row.list) cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    }
    Cells columns(const char* name) const {
        Cells cells;
        for (const std::string& cell : scriptProperty(npp, object, name).list) cells.push_back(cell);
        return cells;
    }
};

std::string cellList(const Cells& cells) {
    std::string json = "[";
    // {"a", "b"} becomes ["a", "b"], with each cell escaped by quoted.
    for (size_t c = 0; c < cells.size(); c++) json += (c > 0 ? ", " : "") + quoted(cells[c]);
    return json + "]";
}

std::string describeList(const Cells& columns, const std::vector<Cells>& rows) {
    std::string json = "{\"columns\": " + cellList(columns) + ", \"rows\": [";
    for (size_t r = 0; r < rows.size(); r++) json += (r > 0 ? ",\n        " : "\n        ") + cellList(rows[r]);
    // Each row starts on its own indented line, and no rows gives "rows": [].
    return json + (rows.empty() ? "]}" : "\n      ]}");
}

// The server property is "host:port"; the report gives both halves, as the embed named them.
std::string describePanel(const PanelReader& panel) {
    std::string address = panel.text("server");
    // The last colon splits the address: "host:1234" gives server "host" and port "1234", still a
    // string. With no colon the port is a bare JSON null.
    size_t colon = address.rfind(':');
    std::string server = colon == std::string::npos ? address : address.substr(0, colon);
    std::string port = colon == std::string::npos ? "null" : quoted(address.substr(colon + 1));
    return "{\"status\": " + quoted(panel.text("status")) + ", \"hostName\": " + quoted(panel.text("hostName")) +
           ", \"server\": " + quoted(server) + ", \"port\": " + port + ", \"ping\": " + quoted(panel.figure("ping")) +
           ", \"players\": " + quoted(panel.figure("players")) +
           ", \"maxPlayers\": " + quoted(panel.figure("maxPlayers")) + ", \"game\": " + quoted(panel.text("game")) +
           "}";
}

const char* stateName(SiteState state) {
    switch (state) {
        case SITE_RUNNING: return "running";
        case SITE_NO_PLUGIN: return "no plug-in for this type";
        case SITE_REFUSED: return "refused by the plug-in";
    }
    // A state outside the three named ones gives an empty name.
    return "";
}

}  // namespace

std::string describeEmbed(const EmbedSite& site, NPObject* object) {
    std::string json = "  {\"embed\": " + std::to_string(site.index) + ", \"line\": " +
                       std::to_string(site.embed->line) + ", \"type\": " + quoted(site.type) +
                       ", \"width\": " + std::to_string(site.embed->width) +
                       ", \"height\": " + std::to_string(site.embed->height) + ",\n    \"attributes\": [";
    // names and values are read pair by pair as parallel lists, so both must be the same length.
    for (size_t i = 0; i < site.names.size(); i++)
        json += (i > 0 ? ", [" : "[") + quoted(site.names[i]) + ", " + quoted(site.values[i]) + "]";
    json += "],\n    \"state\": " + quoted(stateName(site.state));
    // The error number appears only for a refused embed, the status line only when it is
    // non-empty, and shownMs only when it is not negative.
    if (site.state == SITE_REFUSED) json += ", \"error\": " + std::to_string(site.newError);
    if (!site.statusMessage.empty()) json += ", \"statusLine\": " + quoted(site.statusMessage);
    if (site.shownMs >= 0) json += ", \"shownMs\": " + std::to_string(site.shownMs);
    // The site's own npp field serves as the instance handle for every script call.
    PanelReader panel = {(NPP)&site.npp, object};
    // Without an object, or when the object has no status property, the panel, rules and players
    // all come out null.
    bool readable = object != NULL && scriptHas(panel.npp, object, "status", false);
    // The lists show while the panel shows a reply, and its ping with them.
    bool replyShown = readable && scriptProperty(panel.npp, object, "ping").kind == ScriptValue::NUMBER;
    json += ",\n    \"panel\": " + (readable ? describePanel(panel) : std::string("null"));
    json += ",\n    \"rules\": " +
            (replyShown ? describeList(panel.columns("ruleColumns"), panel.rows("ruleCount", "rule")) : "null");
    json += ",\n    \"players\": " +
            (replyShown ? describeList(panel.columns("playerColumns"), panel.rows("playerCount", "player")) : "null");
    return json + "}";
}
